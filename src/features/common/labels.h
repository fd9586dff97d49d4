#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label for stored or computed text: plain text (never rich text), found by `objectName`, styled by the
// theme's `role` property when given ("secondary", "error", "success", …).
QLabel *plainLabel(const QString &objectName, QWidget *parent, const char *role = nullptr);

// A wrapped paragraph of plain text, styled by `role` when given and found by `objectName` when one is given.
QLabel *wrappedLabel(const QString &text, QWidget *parent, const char *role = nullptr, const QString &objectName = {});
