/*
 * Turns the text of a right-aligned line edit into a number through the typedtext functions, with
 * the money or quantity variant picked by the kind fixed at construction. No parsed value is
 * stored: each reading parses the current text afresh, and both accept and boundedValue start from
 * it before they touch the message line.
 */
#include "features/common/amount_field.h"

#include "core/format/money.h"
#include "features/common/field_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

AmountField::AmountField(Kind kind, QWidget *row) : QLineEdit(row), m_kind(kind), m_row(row)
{
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

AmountField *AmountField::make(Kind kind, const QString &objectName, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(objectName + QStringLiteral("Row"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *field = new AmountField(kind, row);
    field->setObjectName(objectName);
    if (kind == Kind::money) {
        auto *sign = new QLabel(QStringLiteral("₹"), row);
        sign->setProperty("role", "secondary");
        line->addWidget(sign);
    }
    line->addWidget(field, 1);
    column->addLayout(line);
    // The constructor leaves m_message null, and accept and showMessage use it unchecked, so it
    // has to be set before the field is handed out.
    field->m_message = new FieldError(field, column);
    // Focus given to the row lands in the field.
    row->setFocusProxy(field);
    return field;
}

typedtext::Reading AmountField::reading() const
{
    return m_kind == Kind::money ? typedtext::parseAmount(text()) : typedtext::parseQuantity(text());
}

void AmountField::setValue(double value, bool blankForZero)
{
    setText(m_kind == Kind::money ? typedtext::amountFieldText(value, blankForZero)
                                  : typedtext::quantityFieldText(value, blankForZero));
}

bool AmountField::accept()
{
    const typedtext::Reading r = reading();
    if (r.ok()) {
        m_message->clear();
        return true;
    }
    showMessage(r.message);
    setFocus();
    return false;
}

void AmountField::showMessage(const QString &text)
{
    m_message->show(text);
}

std::optional<double> AmountField::boundedValue(const QString &caption)
{
    const typedtext::Reading read = reading();
    if (!read.ok()) {
        showMessage(read.message);
        return std::nullopt;
    }
    // fabs bounds both signs, so a large negative is refused too, while exactly kMaxAmount passes.
    if (std::fabs(read.value) > kMaxAmount) {
        // arg applies to the literal before the caption is joined to it, so a "%1" inside the
        // caption stays as it is.
        showMessage(caption + QStringLiteral(": %1 at most").arg(QString::fromUtf8(kMaxAmountText)));
        return std::nullopt;
    }
    return read.value;
}
