#pragma once

#include <QFuture>
#include <QString>

#include <exception>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Small pieces shared by the sign-in, first-run, password and user screens.
namespace authui {

QLineEdit *makeField(QWidget *parent, const QString &objectName, const QString &placeholder, bool hidden = false);
// An eye button at the end of a hidden field; toggling it shows or hides the text of every field given.
QToolButton *addRevealButton(QLineEdit *field, std::initializer_list<QLineEdit *> alsoToggle = {});
QLabel *makeErrorLabel(QWidget *parent);
void showError(QLabel *label, const QString &text);
// The readable text of a failure carried by a finished future (pool tasks wrap what they throw).
QString failureText(std::exception_ptr error);

template <class T> std::exception_ptr failureOf(QFuture<T> &future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            future.result();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace authui
