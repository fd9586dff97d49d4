/*
 * Builds the item form's captioned fields and switches, and fills its pickers. Each filler empties
 * the box, adds the entries with their values as item data, and then selects by value, not by
 * position. The unit and group pickers also end in an entry whose value is addEntryValue(), which
 * the form must tell apart from a real choice.
 */
#include "features/items/item_form_parts.h"

#include "features/common/form_page.h"

#include "core/format/printed_numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace itemform {

// The returned layout has no parent yet, so the caller must add it to a layout of `parent`.
QVBoxLayout *block(QWidget *parent, const QString &caption, QWidget *field, const QString &help)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(3);
    QLabel *label = makeFieldCaption(caption, parent);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    if (!help.isEmpty())
        layout->addWidget(makeFieldNote(help, parent));
    return layout;
}

QLineEdit *lineField(QWidget *parent, const QString &name, const QString &placeholder)
{
    QLineEdit *field = makeTextField(parent, name);
    field->setPlaceholderText(placeholder);
    return field;
}

QCheckBox *switchRow(QWidget *parent, QVBoxLayout *column, const QString &text, const QString &name,
                     const QString &subtitle, QWidget **row)
{
    // Switch and note share one host widget, so hiding `row` hides both.
    auto *host = new QWidget(parent);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto *box = new QCheckBox(text, host);
    box->setObjectName(name);
    layout->addWidget(box);
    if (!subtitle.isEmpty())
        layout->addWidget(makeFieldNote(subtitle, host));
    column->addWidget(host);
    if (row)
        *row = host;
    return box;
}

QString addEntryValue()
{
    return QString(QChar(2)) + QStringLiteral("add");
}

namespace {

// Appends a picker's "+ Add …" entry, in slightly smaller text.
void _addEntry(QComboBox *box, const QString &text)
{
    box->addItem(text, addEntryValue());
    QFont smaller = box->font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.92);
    box->setItemData(box->count() - 1, smaller, Qt::FontRole);
}

// Chooses the entry whose data is `value`, or none.
void _select(QComboBox *box, const QVariant &value)
{
    // Index -1 leaves the box blank, which also happens when findData finds no match.
    box->setCurrentIndex(value.isValid() ? box->findData(value) : -1);
}

} // namespace

QStringList unitChoices(const QStringList &active, const QString &excluded, const QString &current)
{
    QStringList codes = active;
    codes.removeAll(excluded);
    // The test is against `active`, not the reduced list, so an active `current` that is also
    // `excluded` stays out: PCS and BOX without PCS, current PCS, gives just BOX.
    if (!current.trimmed().isEmpty() && !active.contains(current))
        codes << current;
    return codes;
}

void fillUnitPicker(QComboBox *box, const QStringList &codes, const QString &current)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const QString &code : codes)
        box->addItem(code, code);
    _addEntry(box, QStringLiteral("+ Add unit…"));
    _select(box, codes.contains(current) ? QVariant(current) : QVariant());
}

void fillGroupPicker(QComboBox *box, const std::vector<ItemGroup> &groups, const std::optional<QString> &chosen)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QStringLiteral("No group"), QString());
    for (const ItemGroup &g : groups)
        box->addItem(g.name, g.id);
    _addEntry(box, QStringLiteral("+ Add group…"));
    // No choice shows "No group", but a chosen id missing from `groups` shows blank, so the two
    // cases don't look alike.
    if (!chosen)
        box->setCurrentIndex(0);
    else
        _select(box, std::any_of(groups.begin(), groups.end(), [&](const ItemGroup &g) { return g.id == *chosen; })
                         ? QVariant(*chosen)
                         : QVariant());
}

QString gstRateLabel(double rate)
{
    if (rate == 0)
        return QStringLiteral("Exempt (0%)");
    return gstPercentText(rate);
}

void fillGstPicker(QComboBox *box, QList<double> slabs, double current)
{
    // The slabs are a copy, so adding to them leaves the caller's list alone. With 5, 12 and 18, a
    // current rate of 3 gives 3, 5, 12, 18.
    if (!slabs.contains(current)) {
        slabs << current;
        std::sort(slabs.begin(), slabs.end());
    }
    const QSignalBlocker block(box);
    box->clear();
    for (double rate : slabs)
        box->addItem(gstRateLabel(rate), rate);
    _select(box, current);
}

void setDecimalInput(QLineEdit *field, bool negative)
{
    // Every digit is optional, so half-typed texts such as "", "." or "-" pass too, and the reader
    // of the field must cope with them. Grouping commas and exponents are refused.
    static const QRegularExpression positive(QStringLiteral("\\s*\\d*([.]\\d*)?\\s*"));
    static const QRegularExpression signedNumber(QStringLiteral("\\s*-?\\d*([.]\\d*)?\\s*"));
    field->setValidator(new QRegularExpressionValidator(negative ? signedNumber : positive, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

QString plainNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". From 1e15 up the text
    // turns to exponent form.
    return QString::number(value, 'g', 15);
}

} // namespace itemform
