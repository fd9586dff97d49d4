#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace auth {
class AuthService;
}

// The sign-in screen shown while nobody is signed in. It never navigates on success: the service sets
// the signed-in user and the window, which watches it, moves on.
class LoginScreen : public QWidget
{
public:
    LoginScreen(auth::AuthService &auth, std::function<void()> openPasswordReset, QWidget *parent = nullptr);

    // The company's business name once the settings arrive; "Varnelo" while none is known.
    void setBusinessName(const std::optional<QString> &name);

private:
    void _signIn();
    void setBusy(bool busy);

    auth::AuthService &m_auth;
    QLabel *m_heading = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_keepSignedIn = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_signIn = nullptr;
};
