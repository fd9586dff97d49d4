/*
 * Maps each role to its stored name, its screen texts and its rights. roleName and roleFromName
 * must stay exact inverses, because a name that no longer matches turns its user into a viewer.
 * The sentences in roleDescription restate what RolePermissions::can decides, so a change to one
 * needs a change to the other.
 */
#include "core/auth/user_role.h"

namespace auth {

UserRole roleFromName(const QString &name)
{
    if (name == QLatin1String("owner"))
        return UserRole::owner;
    if (name == QLatin1String("cashier"))
        return UserRole::cashier;
    return UserRole::viewer;
}

QString roleName(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("owner");
    case UserRole::cashier:
        return QStringLiteral("cashier");
    case UserRole::viewer:
        break;
    }
    // Also catches a value outside the enum, which is then named as the role with the fewest
    // rights.
    return QStringLiteral("viewer");
}

QString roleLabel(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("Owner");
    case UserRole::cashier:
        return QStringLiteral("Cashier");
    case UserRole::viewer:
        break;
    }
    return QStringLiteral("Viewer (read only)");
}

QString roleDescription(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("Full access: billing, reports, settings and staff accounts.");
    case UserRole::cashier:
        return QStringLiteral("Can create invoices, purchases and payments, and add parties and items. Cannot see "
                              "reports, delete entries or change settings.");
    case UserRole::viewer:
        break;
    }
    return QStringLiteral(
        "Can look at everything except staff accounts and settings, but cannot create or change anything.");
}

// The owner passes for any permission, later additions included, while the cashier and the viewer
// are refused whatever is not listed for them.
bool RolePermissions::can(UserRole role, Permission right)
{
    switch (role) {
    case UserRole::owner:
        return true;
    case UserRole::cashier:
        return right == Permission::createVoucher || right == Permission::manageParties ||
               right == Permission::manageItems;
    case UserRole::viewer:
        return right == Permission::viewReports;
    }
    return false;
}

} // namespace auth
