#pragma once

#include "core/auth/reset_key.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
    ~LoginScreen() override;

    // The company's business name once the settings arrive; "Varnelo" while none is known.
    void setBusinessName(const std::optional<QString> &name);

private:
    void _signIn();
    void openPasswordReset();
    void closePasswordReset();

    struct Parts;
    std::unique_ptr<Parts> m;
};
