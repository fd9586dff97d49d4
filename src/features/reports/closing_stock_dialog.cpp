/*
 * Asks for a stock figure and reports the choice as a dialog result code. The constructor builds
 * the form, trySave() checks the text and closes with `save` when it can be used, and the other
 * two buttons close with codes of their own. The caller reads figure() after `save`; it parses the
 * field again, as no parsed value is stored.
 */
#include "features/reports/closing_stock_dialog.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "features/common/field_error.h"
#include "features/common/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

ClosingStockDialog::ClosingStockDialog(double current, double system, bool overridden, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("closingStockDialog"));
    setWindowTitle(QStringLiteral("Closing stock value"));
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    auto *title = plainLabel(QStringLiteral("dialogTitle"), this, "heading");
    title->setText(QStringLiteral("Closing stock value"));
    layout->addWidget(title);
    auto *systemLine = plainLabel(QStringLiteral("systemFigure"), this, "secondary");
    systemLine->setText(QStringLiteral("System figure: ") + inr(system));
    layout->addWidget(systemLine);
    auto *caption = plainLabel(QStringLiteral("stockValueCaption"), this);
    caption->setText(QStringLiteral("Stock value (optional)"));
    layout->addWidget(caption);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("stockValueField"));
    m_field->setMaxLength(20);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (current != 0)
        m_field->setText(typedtext::amountFieldText(current));
    caption->setBuddy(m_field);
    layout->addWidget(m_field);
    m_error = new FieldError(m_field, layout);
    auto *guide = plainLabel(QStringLiteral("stockValueHint"), this, "secondary");
    guide->setText(QStringLiteral("Leave blank to use the system figure"));
    layout->addWidget(guide);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // resetButton() stays null when no figure is kept, so callers have to check it.
    if (overridden) {
        m_reset = new QPushButton(QStringLiteral("Use system value"), this);
        m_reset->setObjectName(QStringLiteral("useSystemValueButton"));
        m_reset->setProperty("flat", true);
        m_reset->setAutoDefault(false);
        buttons->addWidget(m_reset);
        connect(m_reset, &QPushButton::clicked, this, [this] { done(reset); });
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would take
    // Enter away from Save.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    // `cancelled` has the value of QDialog::Rejected, so Esc ends with the same code as this
    // button.
    connect(cancel, &QPushButton::clicked, this, [this] { done(cancelled); });
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("filled", true);
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &ClosingStockDialog::trySave);
    connect(m_field, &QLineEdit::returnPressed, this, &ClosingStockDialog::trySave);
    layout->addLayout(buttons);
    m_field->setFocus();
    m_field->selectAll();
}

QString ClosingStockDialog::errorText() const
{
    return m_error->text();
}

// Meant to be read once the dialog has closed with `save`, when trySave() has already refused text
// that is not a number; no value then means the field was blank.
std::optional<double> ClosingStockDialog::figure() const
{
    return typedtext::parseAmount(m_field->text()).number();
}

// A blank field passes ok() and closes with `save`, leaving figure() without a value. Refused text
// stays in the field with the dialog open, so it can be corrected.
void ClosingStockDialog::trySave()
{
    if (!typedtext::parseAmount(m_field->text()).ok()) {
        m_error->show(QStringLiteral("Stock value: a number, or blank for the system figure"));
        m_field->setFocus();
        return;
    }
    done(save);
}
