#pragma once

#include "core/auth/reset_key.h"
#include "data/tables/users_table.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class BusyButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace auth {
class AuthService;
}

// Lets a locked-out owner choose a new password with a reset key from support: the screen shows a reset
// code, support answers with the key computed from it, and a valid, fresh key unlocks a new password for
// an owner login, which is then signed in. Without a provisioned reset secret it only says that reset is
// not set up on this computer. The code lives as long as the screen.
class PasswordResetScreen : public QWidget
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

    Step step() const { return m_step; }

private:
    void _requestCode();
    void _verifyKey();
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

    auth::AuthService &m_auth;
    auth::ResetConfig m_config;
    std::function<void()> m_close;
    Step m_step = Step::intro;
    QString m_code;
    std::vector<AppUser> m_candidates;
    std::optional<AppUser> m_chosen;

    QStackedWidget *m_steps = nullptr;
    BusyButton *m_requestButton = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_keyField = nullptr;
    QLabel *m_keyError = nullptr;
    BusyButton *m_verifyButton = nullptr;
    QVBoxLayout *m_candidateBox = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_passwordError = nullptr;
    BusyButton *m_setButton = nullptr;
};
