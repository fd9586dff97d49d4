#pragma once

#include <QString>

class QToolButton;
class QWidget;

// A flat icon button whose tooltip is also its name for screen readers; the caller gives it its icon.
QToolButton *iconButton(const QString &objectName, const QString &tip, QWidget *parent);
