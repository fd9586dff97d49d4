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
#include <QPushButton>
#include <QVBoxLayout>

struct ChangePasswordScreen::Parts
{
    auth::AuthService &auth;
    QLineEdit *current{};
    QLineEdit *newPassword{};
    QLineEdit *confirm{};
    QLabel *error{};
    BusyButton *update{};
    std::function<void()> close;
};

ChangePasswordScreen::ChangePasswordScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m(new Parts{.auth = context.auth(), .close = std::move(close)})
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    setWindowTitle(QStringLiteral("Change Password"));
    const authui::FormColumn page = authui::formColumn(this, QStringLiteral("Change Password"), &m->close);
    QWidget *form = page.form;
    QVBoxLayout *column = page.column;
    m->current = authui::makeField(form, QStringLiteral("currentPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Current password"), m->current);
    m->newPassword = authui::makeField(form, QStringLiteral("newPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("New password"), m->newPassword);
    m->confirm = authui::makeField(form, QStringLiteral("confirmField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Confirm new password"), m->confirm);
    m->error = authui::makeErrorLabel(form);
    column->addWidget(m->error);
    column->addSpacing(16);
    m->update = new BusyButton(QStringLiteral("Update Password"), QStringLiteral("Saving…"), form);
    m->update->setObjectName(QStringLiteral("updatePasswordButton"));
    m->update->setProperty("filled", true);
    column->addWidget(m->update);
    column->addStretch();
    page.layout->addWidget(authui::makeCentredColumn(form, this, 480), 1);
    m->current->setFocus();

    connect(m->confirm, &QLineEdit::returnPressed, this, [this] { _save(); });
    connect(m->update, &QPushButton::clicked, this, [this] { _save(); });
}

ChangePasswordScreen::~ChangePasswordScreen()
{
    deleteChildrenFirst(this);
}

void ChangePasswordScreen::_save()
{
    const auto &user = m->auth.currentUser().user();
    if (!user)
        return;
    if (m->newPassword->text() != m->confirm->text()) {
        authui::showError(m->error, QStringLiteral("Passwords do not match"));
        return;
    }
    m->update->setBusy(true);
    authui::showError(m->error, {});
    whenDone(m->auth.changePassword(m->current->text(), m->newPassword->text(), *user), this,
             [this](QFuture<auth::AuthMessage> done) {
                 m->update->setBusy(false);
                 if (const auto error = authui::failureOf(done)) {
                     authui::showError(m->error, errorText(FailedAction::save, error));
                     return;
                 }
                 if (const auto message = done.result()) {
                     authui::showError(m->error, *message);
                     return;
                 }
                 showMessage(this, QStringLiteral("Password updated"));
                 if (m->close)
                     m->close();
             });
}
