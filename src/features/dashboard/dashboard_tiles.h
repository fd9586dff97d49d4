#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

// A shortcut's icon: the label's first letter in a rounded square of `color`.
QIcon tileIcon(const QString &label, const QColor &color, int size = 32);
// A shortcut: its icon above its label, centred, on a rounded area that reacts to a click.
QToolButton *makeNavTile(const QString &objectName, const QString &label, QWidget *parent);
