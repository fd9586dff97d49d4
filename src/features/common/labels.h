#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label for stored or computed text: plain text (never rich text), found by `objectName`, styled by the
// theme's `role` property when given ("secondary", "error", "success", …).
QLabel *plainLabel(const QString &objectName, QWidget *parent, const char *role = nullptr);

// A wrapped paragraph of plain text, styled by `role` when given and found by `objectName` when one is given.
QLabel *wrappedLabel(const QString &text, QWidget *parent, const char *role = nullptr, const QString &objectName = {});

// A wrapped paragraph in the semi-bold weight of a card's or a row's title.
QLabel *boldLabel(const QString &text, QWidget *parent, const QString &objectName = {});

// Stored text for a button or menu entry, whose "&" would otherwise mark a shortcut.
QString escapeAmpersands(QString text);
