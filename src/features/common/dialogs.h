#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMargins;
class QPushButton;
class QVBoxLayout;

// The frame a sheet starts with: `dialog` named `objectName` and titled `title`, modal, at least `minWidth` wide;
// gives the column inside `margins` that its parts are built into.
QVBoxLayout *sheetColumn(QDialog *dialog, const QString &objectName, const QString &title, const QMargins &margins,
                         int minWidth = 420);

// A small dialog with one text field: a title, an optional explanation, the field and two buttons. The
// accept button (or Enter) runs an optional check that may keep the dialog open with an error under the field.
class TextPromptDialog : public QDialog
{
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString text; // shown above the field in small type when set
        QString label;
        QString placeholder;
        QString initial;
        QString acceptText;
        QString cancelText = QStringLiteral("Cancel");
        // Returns the error to show, or an empty text to accept.
        std::function<QString(const QString &)> check;
    };

    TextPromptDialog(const Options &options, QWidget *parent = nullptr);
    QString value() const;
    QLineEdit *field() const { return m_field; }
    QString errorText() const;

private:
    void tryAccept();

    Options m_options;
    QLineEdit *m_field;
    QLabel *m_error;
};

// Asks for one line of text; none when cancelled or dismissed.
std::optional<QString> askText(QWidget *parent, const TextPromptDialog::Options &options);

// A yes/no question whose confirming button may be marked destructive (red).
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &text, const QString &confirmText, bool destructive,
                  QWidget *parent = nullptr, const QString &backText = QStringLiteral("Cancel"));
};

// `backText` names the button that backs out ("Back" where the action itself is a cancelling).
bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &confirmText,
             bool destructive = false, const QString &backText = QStringLiteral("Cancel"));

// Asks for a reason (as for cancelling a voucher); the confirming button stays disabled while it is blank.
// The field, two lines high, may carry a label and a hint; Enter confirms, Shift+Enter starts a new line.
std::optional<QString> askReason(QWidget *parent, const QString &title, const QString &label,
                                 const QString &confirmText, const QString &fieldLabel = {},
                                 const QString &placeholder = {});
