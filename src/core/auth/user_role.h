#pragma once

#include <QString>

#include <array>

// The three roles of a company's logins and the fixed table of what each may do. Rights are checked
// by the screens that offer a guarded action; the database operations behind them check nothing.
namespace auth {

enum class UserRole
{
    owner,
    cashier,
    viewer
};

enum class Permission
{
    createVoucher,
    deleteVoucher,
    editVoucher,
    cancelVoucher,
    manageParties,
    manageItems,
    viewReports,
    manageSettings,
    manageUsers,
    postJournal,
};

inline constexpr std::array<UserRole, 3> kAllRoles{UserRole::owner, UserRole::cashier, UserRole::viewer};
inline constexpr std::array<Permission, 10> kAllPermissions{
    Permission::createVoucher, Permission::deleteVoucher, Permission::editVoucher, Permission::cancelVoucher,
    Permission::manageParties, Permission::manageItems,   Permission::viewReports, Permission::manageSettings,
    Permission::manageUsers,   Permission::postJournal,
};

// The stored name exactly; anything else, an empty text included, reads as the role with fewest rights.
UserRole roleFromName(const QString &name);
QString roleName(UserRole role);
QString roleLabel(UserRole role);
QString roleDescription(UserRole role);

struct RolePermissions
{
    static bool can(UserRole role, Permission right);
};

} // namespace auth
