#include "features/auth/auth_widgets.h"

#include <QAction>
#include <QException>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace authui {

QLineEdit *makeField(QWidget *parent, const QString &objectName, const QString &placeholder, bool hidden)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QToolButton *addRevealButton(QLineEdit *field, std::initializer_list<QLineEdit *> alsoToggle)
{
    auto *button = new QToolButton(field->parentWidget());
    button->setObjectName(field->objectName() + QStringLiteral("Reveal"));
    button->setCheckable(true);
    button->setText(QStringLiteral("Show"));
    button->setToolTip(QStringLiteral("Show password"));
    std::vector<QLineEdit *> fields{field};
    fields.insert(fields.end(), alsoToggle.begin(), alsoToggle.end());
    QObject::connect(button, &QToolButton::toggled, button, [button, fields](bool shown) {
        for (QLineEdit *f : fields)
            f->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        button->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        button->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });
    return button;
}

QLabel *makeErrorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorLabel"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b3261e;"));
    label->hide();
    return label;
}

void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? failureText(wrapped.exception()) : QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace authui
