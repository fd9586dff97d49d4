/*
 * Builds the shared widgets of the entry forms; the caller still has to place what each builder
 * returns in a layout.
 */
#include "features/accounts/entry_form_parts.h"

#include "core/format/format.h"
#include "features/common/amount_field.h"
#include "features/common/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel *makeFieldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A copy of the label's own font, so only the weight changes.
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

QWidget *makeRupeeField(AmountField *&field, const QString &objectName, QWidget *parent)
{
    // `field` is set before the return: the row goes into the layout, the field is for the amount.
    field = AmountField::make(AmountField::Kind::money, objectName, parent);
    return field->row();
}

QPushButton *makeDateButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Change the date"));
    // Keeps Enter elsewhere in a dialog from pressing this button.
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::calendar, 18, QPalette::ButtonText);
    return button;
}

void showDateOn(QPushButton *button, const QDateTime &date)
{
    button->setText(dmy(date));
}
