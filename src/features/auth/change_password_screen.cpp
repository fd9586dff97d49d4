#include "features/auth/change_password_screen.h"

#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChangePasswordScreen::ChangePasswordScreen(auth::AuthService &auth, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_close(std::move(close))
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    setWindowTitle(QStringLiteral("Change Password"));
    const authui::FormColumn page = authui::formColumn(this, QStringLiteral("Change Password"), &m_close);
    QWidget *form = page.form;
    QVBoxLayout *column = page.column;
    m_current = authui::makeField(form, QStringLiteral("currentPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Current password"), m_current);
    m_new = authui::makeField(form, QStringLiteral("newPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("New password"), m_new);
    m_confirm = authui::makeField(form, QStringLiteral("confirmField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Confirm new password"), m_confirm);
    m_error = authui::makeErrorLabel(form);
    column->addWidget(m_error);
    column->addSpacing(16);
    m_update = new BusyButton(QStringLiteral("Update Password"), QStringLiteral("Saving…"), form);
    m_update->setObjectName(QStringLiteral("updatePasswordButton"));
    m_update->setProperty("filled", true);
    column->addWidget(m_update);
    column->addStretch();
    page.layout->addWidget(authui::makeCentredColumn(form, this, 480), 1);
    m_current->setFocus();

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
            authui::showError(m_error, errorText(FailedAction::save, error));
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
