/*
 * Lays out three hidden password fields and passes the change to the auth service for the user who
 * is signed in. A submit goes to _save(), which compares the two new entries, marks the form busy
 * and waits for the answer. Mismatches, refusals and failures all end up in the one error label,
 * and only success closes the form.
 */
#include "features/auth/change_password_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

struct ChangePasswordScreen::Parts
{
    auth::AuthService &auth;
    QLineEdit *current{};
    QLineEdit *newPassword{};
    QLineEdit *confirm{};
    QLabel *error{};
};

ChangePasswordScreen::ChangePasswordScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : FormPage(QStringLiteral("Change Password"), std::move(close), parent, 480), m(new Parts{.auth = context.auth()})
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    setWindowTitle(QStringLiteral("Change Password"));
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);
    m->current = authui::makeField(form, QStringLiteral("currentPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Current password"), m->current);
    m->newPassword = authui::makeField(form, QStringLiteral("newPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("New password"), m->newPassword);
    m->confirm = authui::makeField(form, QStringLiteral("confirmField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Confirm new password"), m->confirm);
    m->error = authui::makeErrorLabel(form);
    column->addWidget(m->error);
    addSaveButton(QStringLiteral("Update Password"), false)->setObjectName(QStringLiteral("updatePasswordButton"));
    setFirstField(m->current);
    ready();
}

ChangePasswordScreen::~ChangePasswordScreen()
{
    // Called in the body, while the Parts that the form's handlers read still exist.
    deleteChildrenFirst(this);
}

void ChangePasswordScreen::_save()
{
    const auto &user = m->auth.currentUser().user();
    // With nobody signed in there is no account to change, and the busy test stops a second submit
    // while the first is still running.
    if (!user || isBusy())
        return;
    // Checked here because the service is given only one new password and cannot notice a
    // mismatch.
    if (m->newPassword->text() != m->confirm->text()) {
        authui::showError(m->error, QStringLiteral("Passwords do not match"));
        return;
    }
    setBusy(true);
    authui::showError(m->error, {});
    onResult(
        m->auth.changePassword(m->current->text(), m->newPassword->text(), *user), this,
        [this](const auth::AuthMessage &message) {
            // Both outcomes must clear this, or the busy test above would turn away each later
            // try.
            setBusy(false);
            // A message that is set is a refusal, and the form stays open for another try; an
            // empty one means the password was changed.
            if (message) {
                authui::showError(m->error, *message);
                return;
            }
            showMessage(this, QStringLiteral("Password updated"));
            finish();
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            authui::showError(m->error, errorText(FailedAction::save, error));
        });
}
