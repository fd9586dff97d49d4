#pragma once

#include "core/auth/records.h"
#include "core/platform/watch_handle.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;

// "Users & Access": every login of the company with its role, state and last sign-in, kept current by
// watching the users table. Rows and "Add User" open the user form through `openForm`; the list is shown
// only while the signed-in user may manage users. A failed read says why, with Retry.
class UserListScreen : public Page
{
    Q_OBJECT
public:
    using OpenForm = std::function<void(const std::optional<AppUser> &user)>;

    UserListScreen(CompanyContext &context, OpenForm openForm, std::function<void()> close = {},
                   QWidget *parent = nullptr);
    ~UserListScreen() override;

private:
    void watch();
    void showUsers(const std::vector<AppUser> &users);
    void showCurrentPage();
    void rebuildRows();
    QWidget *makeRow(const AppUser &user, bool isSelf);
    bool allowed() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
