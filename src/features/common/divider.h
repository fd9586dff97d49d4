#pragma once

#include <QString>

class QFrame;
class QWidget;

// The thin horizontal line between parts of a page, in the palette's mid colour; found by `objectName` when one
// is given.
QFrame *divider(QWidget *parent, const QString &objectName = {});
