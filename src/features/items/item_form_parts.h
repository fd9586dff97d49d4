#pragma once

#include "core/items/item_groups.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The pieces the item form and its "Sizes & colours" part are built from.
namespace itemform {

// A caption above `field`, and `help` under it when given.
QVBoxLayout *block(QWidget *parent, const QString &caption, QWidget *field, const QString &help = {});
// A one-line field named `name` with `placeholder` as its hint.
QLineEdit *lineField(QWidget *parent, const QString &name, const QString &placeholder = {});
// A switch named `name` with its explanation under it, added to `column`; `row` receives the widget holding both.
QCheckBox *switchRow(QWidget *parent, QVBoxLayout *column, const QString &text, const QString &name,
                     const QString &subtitle, QWidget **row = nullptr);
// The value of a picker's "+ Add …" entry: no unit code or group id starts with a control character.
QString addEntryValue();

// The codes a unit picker offers: the active units' but `excluded`, then `current` when it is not one of them
// (an inactive or deleted unit an item still names).
QStringList unitChoices(const QStringList &active, const QString &excluded, const QString &current);
// Fills a unit picker with `codes` and "+ Add unit…", showing `current` when it is one of the codes.
void fillUnitPicker(QComboBox *box, const QStringList &codes, const QString &current);
// Fills the group picker: "No group", the groups, "+ Add group…"; `chosen` shows when it is one of the groups.
void fillGroupPicker(QComboBox *box, const std::vector<ItemGroup> &groups, const std::optional<QString> &chosen);
// "Exempt (0%)" for 0, else the rate rounded to a whole number (halves away from zero) and "%".
QString gstRateLabel(double rate);
// Fills the GST picker with the company's slabs, and `current` in its place among them when they lack it.
void fillGstPicker(QComboBox *box, QList<double> slabs, double current);
// Lets `field` take a plain decimal number only (with a minus sign when `negative`).
void setDecimalInput(QLineEdit *field, bool negative = false);
// A number written without grouping: "1500", "2.5", "0".
QString plainNumber(double value);

} // namespace itemform
