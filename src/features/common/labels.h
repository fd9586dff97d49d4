#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label for stored or computed text: plain text (never rich text), found by `objectName`, styled by the
// theme's `role` property when given ("secondary", "error", "success", …).
QLabel *plainLabel(const QString &objectName, QWidget *parent, const char *role = nullptr);
