/*
 * Builds the small modal questions: a line of text, a yes or no, and a reason. Each starts from
 * sheetColumn, fills the column from top to bottom and ends with the shared button row, whose
 * cancel button rejects the dialog. The askText, confirm and askReason functions run a dialog on
 * the stack and turn its outcome into a plain value, so closing the window counts the same as
 * cancelling. Text is checked before acceptance, by a callback in the prompt and by the enabled
 * state of the button in the reason dialog.
 */
#include "features/common/dialogs.h"

#include "features/common/form_page.h"
#include "features/common/labels.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *_button(const QString &text, const QString &objectName, bool filled)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("filled", filled);
    // Push buttons in a dialog are auto-default unless told otherwise. Enter in the prompt's field
    // would then click the accept button as well as emit returnPressed, and run tryAccept twice.
    button->setAutoDefault(false);
    return button;
}

// A dialog's title in the heading style.
QLabel *_heading(const QString &title, QWidget *dialog)
{
    QLabel *heading = plainLabel({}, dialog, "heading");
    heading->setText(title);
    return heading;
}

// The row that ends a dialog, `spacing` under what is above it: a flat `cancelText` that closes the dialog, then
// its `main` button. Gives the cancel button.
QPushButton *_addButtonRow(QDialog *dialog, QVBoxLayout *layout, int spacing, const QString &cancelText,
                           QPushButton *main)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = _button(cancelText, QStringLiteral("cancelButton"), false);
    cancel->setProperty("flat", true);
    buttons->addWidget(cancel);
    buttons->addWidget(main);
    layout->addSpacing(spacing);
    // Both buttons were made without a parent; joining the dialog's layout makes the dialog their
    // owner.
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

} // namespace

QVBoxLayout *sheetColumn(QDialog *dialog, const QString &objectName, const QString &title, const QMargins &margins,
                         int minWidth)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(minWidth);
    // The layout is installed on the dialog, which must not have one yet, and widgets added to it
    // later become the dialog's children.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(margins);
    return layout;
}

TextPromptDialog::TextPromptDialog(const Options &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_field(new QLineEdit(this)), m_error(new QLabel(this))
{
    QVBoxLayout *layout =
        sheetColumn(this, QStringLiteral("textPromptDialog"), options.title, QMargins(24, 20, 24, 16), 440);
    layout->setSpacing(8);
    layout->addWidget(_heading(options.title, this));
    if (!options.text.isEmpty())
        layout->addWidget(makeFieldNote(options.text, this));
    auto *label = new QLabel(options.label, this);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", "secondary");
    layout->addSpacing(4);
    layout->addWidget(label);
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setPlaceholderText(options.placeholder);
    m_field->setText(options.initial);
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    m_error->setObjectName(QStringLiteral("promptError"));
    m_error->setProperty("role", "error");
    // Hidden until tryAccept has something to show; errorText relies on this state.
    m_error->hide();
    layout->addWidget(m_error);

    auto *accept = _button(options.acceptText, QStringLiteral("acceptButton"), true);
    _addButtonRow(this, layout, 8, options.cancelText, accept);

    connect(accept, &QPushButton::clicked, this, &TextPromptDialog::tryAccept);
    connect(m_field, &QLineEdit::returnPressed, this, &TextPromptDialog::tryAccept);
    m_field->setFocus();
}

// The text exactly as typed, not trimmed, and the same text the check was given.
QString TextPromptDialog::value() const { return m_field->text(); }

// isHidden tells whether the label itself was hidden, so an error is also reported while the
// dialog is not on screen.
QString TextPromptDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Both the accept button and Enter in the field come through here, so neither can bypass the
// check. An error stays visible while the user types, until the next attempt replaces it or closes
// the dialog.
void TextPromptDialog::tryAccept()
{
    // Without a check any text is accepted, even an empty one. The callback is a copy held in
    // m_options, so whatever it captures by reference must outlive the dialog.
    const QString error = m_options.check ? m_options.check(m_field->text()) : QString();
    if (error.isEmpty()) {
        accept();
        return;
    }
    m_error->setText(error);
    // Plain text keeps characters such as "<" in a message, which may quote the user's input, from
    // being read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->show();
}

std::optional<QString> askText(QWidget *parent, const TextPromptDialog::Options &options)
{
    TextPromptDialog dialog(options, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &confirmText, bool destructive,
                             QWidget *parent, const QString &backText)
    : QDialog(parent)
{
    QVBoxLayout *layout = sheetColumn(this, QStringLiteral("confirmDialog"), title, QMargins(24, 20, 24, 16));
    auto *heading = _heading(title, this);
    heading->setWordWrap(true);
    auto *body = new QLabel(text, this);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(body);
    // Exactly one of the two properties is true: a destructive button is not filled, and any other
    // button is.
    auto *ok = _button(confirmText, QStringLiteral("confirmButton"), !destructive);
    ok->setProperty("destructive", destructive);
    QPushButton *cancel = _addButtonRow(this, layout, 12, backText, ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Focus starts on the button that backs out, so a Space pressed too early dismisses the
    // question rather than confirming it.
    cancel->setFocus();
}

bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &confirmText, bool destructive,
             const QString &backText)
{
    ConfirmDialog dialog(title, text, confirmText, destructive, parent, backText);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// The reason field: Enter confirms the dialog (through its default button), Shift+Enter breaks the line.
class _ReasonEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Set by askReason once the button exists; while it is null, Enter does nothing.
    QPushButton *confirmButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Only Shift is tested, because Enter on the keypad carries a modifier of its own and must
        // confirm too.
        if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
            if (confirmButton && confirmButton->isEnabled())
                confirmButton->click();
            // The key is consumed even when the button is disabled, so Enter in a blank field
            // neither confirms nor adds a line.
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

std::optional<QString> askReason(QWidget *parent, const QString &title, const QString &label,
                                 const QString &confirmText, const QString &fieldLabel, const QString &placeholder)
{
    QDialog dialog(parent);
    QVBoxLayout *layout = sheetColumn(&dialog, QStringLiteral("reasonDialog"), title, QMargins(24, 20, 24, 16));
    layout->addWidget(_heading(title, &dialog));
    auto *caption = new QLabel(label, &dialog);
    caption->setTextFormat(Qt::PlainText);
    caption->setProperty("role", "secondary");
    layout->addWidget(caption);
    auto *reason = new _ReasonEdit(&dialog);
    reason->setObjectName(QStringLiteral("reasonField"));
    // Tab moves on to the buttons instead of inserting a tab character into the reason.
    reason->setTabChangesFocus(true);
    reason->setPlaceholderText(placeholder);
    if (!fieldLabel.isEmpty()) {
        layout->addSpacing(8);
        auto *name = new QLabel(fieldLabel, &dialog);
        name->setObjectName(QStringLiteral("reasonLabel"));
        layout->addWidget(name);
    }
    const QMargins frame = reason->contentsMargins();
    // Two lines of text, the document margin above and below, the frame and 8 pixels to spare:
    // with a line spacing of 16, a margin of 4 and a frame of 1 this is 32 + 8 + 2 + 8 = 50.
    reason->setFixedHeight(2 * reason->fontMetrics().lineSpacing() + int(2 * reason->document()->documentMargin()) +
                           frame.top() + frame.bottom() + 8);
    layout->addWidget(reason);
    auto *ok = _button(confirmText, QStringLiteral("confirmButton"), true);
    // The field starts empty and textChanged has not fired yet, so the disabled state has to be
    // set by hand.
    ok->setEnabled(false);
    reason->confirmButton = ok;
    _addButtonRow(&dialog, layout, 8, QStringLiteral("Cancel"), ok);
    // The same trimming is used here and for the result: spaces and line breaks alone keep the
    // button disabled, while " late " enables it and is returned as "late".
    QObject::connect(reason, &QPlainTextEdit::textChanged, ok,
                     [reason, ok] { ok->setEnabled(!reason->toPlainText().trimmed().isEmpty()); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    reason->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return reason->toPlainText().trimmed();
}
