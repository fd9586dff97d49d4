#pragma once

#include "core/format/typed_number.h"

#include <QLineEdit>

#include <optional>

class FieldError;

// A field for an amount of money or a quantity, read by the one typed-number grammar. Built with `make`,
// which puts it in a row (with "₹" in front for money) above its own message line; `row()` is what a form
// lays out. A refused text shows the grammar's message under the field until the field is edited.
class AmountField : public QLineEdit
{
public:
    enum class Kind { money, quantity };

    static AmountField *make(Kind kind, const QString &objectName, QWidget *parent);

    QWidget *row() const { return m_row; }
    Kind kind() const { return m_kind; }

    typedtext::Reading reading() const;
    // What the field reads as, 0 when it is blank or refused.
    double value() const { return reading().value; }
    // Writes a stored number back in the field's own form ("1,50,000.50", "1,250").
    void setValue(double value, bool blankForZero = false);
    // True when the text reads (blank included); otherwise shows the message, focuses the field and gives false.
    bool accept();
    // The value when the text reads and stays within the largest amount the books hold; otherwise none, with the
    // message under the field ("Opening balance: ₹10,00,00,00,000 at most" for the caption "Opening balance").
    std::optional<double> boundedValue(const QString &caption);
    void showMessage(const QString &text);

private:
    AmountField(Kind kind, QWidget *row);

    Kind m_kind;
    QWidget *m_row;
    FieldError *m_message = nullptr;
};
