#pragma once

#include "data/sql/watch_hub.h"
#include "data/tables/users_table.h"
#include "services/auth/auth_service.h"

#include <QWidget>

#include <functional>
#include <optional>

class BusyButton;
class FieldError;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace authui {
class ChoiceCard;
}

// Adds a login, or edits one: its name, role, whether it may sign in and its password, or removes it.
// Every change goes through the authentication service, whose refusals (credential rules, a taken user ID,
// the last-owner rule) appear under the field they speak of, or at the foot of the form. Closes through
// `close` once saved or deleted.
class UserFormScreen : public QWidget
{
    Q_OBJECT
public:
    UserFormScreen(auth::AuthService &auth, std::optional<AppUser> user, std::function<void()> close,
                   QWidget *parent = nullptr);

private:
    void _save();
    void _delete();
    void saveEdit(const AppUser &user);
    // Runs `next` when the step succeeded; otherwise shows its refusal or failure and ends the save.
    void afterStep(QFuture<auth::AuthMessage> step, std::function<void()> next);
    void finish();
    void setBusy(bool busy);
    void chooseRole(auth::UserRole role);
    bool mayManageUsers();
    // Shows `text` under the field that holds the record field `field` (or at the foot of the form).
    void showFieldMessage(const QString &field, const QString &text);

    auth::AuthService &m_auth;
    std::optional<AppUser> m_user;
    std::function<void()> m_close;
    auth::UserRole m_role = auth::UserRole::cashier;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    FieldError *m_nameError = nullptr;
    FieldError *m_userIdError = nullptr;
    FieldError *m_passwordError = nullptr;
    QLabel *m_error = nullptr;
    std::vector<AppUser> m_users;
    sql::WatchHandle m_watch;
    std::vector<std::pair<auth::UserRole, authui::ChoiceCard *>> m_roleCards;
    QCheckBox *m_active = nullptr;
    BusyButton *m_saveButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
};
