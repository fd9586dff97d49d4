#pragma once

#include <QWidget>

#include <functional>

class BusyButton;
class QLabel;
class QLineEdit;

namespace auth {
class AuthService;
}

// Lets the signed-in user change their own password, the current one being required. On success the
// window's message bar says so and the screen closes through `close`.
class ChangePasswordScreen : public QWidget
{
    Q_OBJECT
public:
    ChangePasswordScreen(auth::AuthService &auth, std::function<void()> close, QWidget *parent = nullptr);

private:
    void _save();

    auth::AuthService &m_auth;
    std::function<void()> m_close;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_update = nullptr;
};
