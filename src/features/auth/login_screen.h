#pragma once

#include "core/auth/reset_key.h"

#include <QWidget>

#include <functional>
#include <optional>

class BusyButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace auth {
class AuthService;
}

// The sign-in screen shown while nobody is signed in. It never navigates on success: the service sets
// the signed-in user and the window, which watches it, moves on. "Forgotten your password?" opens the
// owner password reset as a page on top of the sign-in form, with the reset settings read at that moment.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    using ResetConfigLoader = std::function<auth::ResetConfig()>;

    LoginScreen(auth::AuthService &auth, ResetConfigLoader loadResetConfig, QWidget *parent = nullptr);

    // The company's business name once the settings arrive; "Varnelo" while none is known.
    void setBusinessName(const std::optional<QString> &name);

private:
    void _signIn();
    void openPasswordReset();
    void closePasswordReset();

    auth::AuthService &m_auth;
    ResetConfigLoader m_loadResetConfig;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_signInPage = nullptr;
    QWidget *m_resetPage = nullptr;
    QLabel *m_heading = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_keepSignedIn = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_signIn = nullptr;
};
