#pragma once

#include "core/auth/records.h"
#include "core/auth/reset_key.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace auth {
class AuthService;
struct ResetState;
}

// Lets a locked-out owner choose a new password with a reset key from support: the screen shows a reset
// code, support answers with the key computed from it, and a valid, fresh key unlocks a new password for
// an owner login, which is then signed in. Without a provisioned reset secret it only says that reset is
// not set up on this computer. The code lives as long as the screen.
class PasswordResetScreen : public Page
{
    Q_OBJECT
public:
    enum class Step
    {
        intro,
        awaitingKey,
        setPassword
    };

    PasswordResetScreen(auth::AuthService &auth, auth::ResetConfig config, std::function<void()> close = {},
                        QWidget *parent = nullptr);
    ~PasswordResetScreen() override;

    Step step() const;

private:
    void _requestCode();
    void _verifyKey();
    void keyChecked(const auth::ResetState &read);
    void _setPassword();
    QWidget *_introStep();
    QWidget *_keyStep();
    QWidget *_passwordStep();
    void goTo(Step step);
    void showCandidates();
    void choose(const AppUser &user);
    void copyCode();
    void completeAndSignIn(const AppUser &chosen, const QString &password);
    void failSetPassword(const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};
