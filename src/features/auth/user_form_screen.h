#pragma once

#include "core/auth/records.h"
#include "core/platform/watch_handle.h"
#include "features/common/form_page.h"
#include "services/auth/auth_service.h"

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// Adds a login, or edits one: its name, role, whether it may sign in and its password, or removes it.
// Every change goes through the authentication service, whose refusals (credential rules, a taken user ID,
// the last-owner rule) appear under the field they speak of, or at the foot of the form. Closes through
// `close` once saved or deleted.
class UserFormScreen : public FormPage
{
    Q_OBJECT
public:
    UserFormScreen(CompanyContext &context, std::optional<AppUser> user, std::function<void()> close,
                   QWidget *parent = nullptr);
    ~UserFormScreen() override;

    void submit() override { _save(); }

private:
    void buildForm();
    void addRoleCards();
    void _save();
    void _delete();
    void saveEdit(const AppUser &user);
    // Runs `next` when the step succeeded; otherwise shows its refusal or failure and ends the save.
    void afterStep(QFuture<auth::AuthMessage> step, std::function<void()> next);
    void setSaving(bool saving);
    void chooseRole(auth::UserRole role);
    bool mayManageUsers();
    // Shows `text` under the field that holds the record field `field` (or at the foot of the form).
    void showFieldMessage(const QString &field, const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};
