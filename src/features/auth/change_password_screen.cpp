#include "features/auth/change_password_screen.h"

#include "core/auth/auth_service.h"
#include "core/auth/current_user.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/message_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChangePasswordScreen::ChangePasswordScreen(auth::AuthService &auth, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_close(std::move(close))
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    setWindowTitle(QStringLiteral("Change Password"));
    auto *title = new QLabel(QStringLiteral("Change Password"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_current =
        authui::makeField(this, QStringLiteral("currentPasswordField"), QStringLiteral("Current password"), true);
    m_new = authui::makeField(this, QStringLiteral("newPasswordField"), QStringLiteral("New password"), true);
    m_confirm = authui::makeField(this, QStringLiteral("confirmField"), QStringLiteral("Confirm new password"), true);
    m_error = authui::makeErrorLabel(this);
    m_update = new BusyButton(QStringLiteral("Update Password"), QStringLiteral("Saving…"), this);
    m_update->setObjectName(QStringLiteral("updatePasswordButton"));
    m_update->setProperty("filled", true);

    auto *column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(m_current);
    column->addWidget(m_new);
    column->addWidget(m_confirm);
    column->addWidget(m_error);
    column->addWidget(m_update);
    column->addStretch();

    connect(m_confirm, &QLineEdit::returnPressed, this, [this] { _save(); });
    connect(m_update, &QPushButton::clicked, this, [this] { _save(); });
}

void ChangePasswordScreen::_save()
{
    const auto &user = m_auth.currentUser().user();
    if (!user)
        return;
    if (m_new->text() != m_confirm->text()) {
        authui::showError(m_error, QStringLiteral("Passwords do not match"));
        return;
    }
    m_update->setBusy(true);
    authui::showError(m_error, {});
    m_auth.changePassword(m_current->text(), m_new->text(), *user).then(this, [this](QFuture<auth::AuthMessage> done) {
        m_update->setBusy(false);
        if (const auto error = authui::failureOf(done)) {
            authui::showError(m_error, QStringLiteral("Could not save: ") + authui::failureText(error));
            return;
        }
        if (const auto message = done.result()) {
            authui::showError(m_error, *message);
            return;
        }
        showMessage(this, QStringLiteral("Password updated"));
        if (m_close)
            m_close();
    });
}
