#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace auth {
class AuthService;
}

// Lets the signed-in user change their own password, the current one being required. On success the
// window shows a brief notice and closes the screen through the given callbacks.
class ChangePasswordScreen : public QWidget
{
public:
    ChangePasswordScreen(auth::AuthService &auth, std::function<void(const QString &notice)> showNotice,
                         std::function<void()> close, QWidget *parent = nullptr);

private:
    void _save();
    void setBusy(bool busy);

    auth::AuthService &m_auth;
    std::function<void(const QString &)> m_showNotice;
    std::function<void()> m_close;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_update = nullptr;
};
