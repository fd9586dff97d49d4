/*
 * Checks how stored role names are read and what each role may do. An unknown name falls back to
 * viewer, and names must match exactly, without trimming or case folding.
 */
#include "core/auth/user_role.h"

#include <gtest/gtest.h>

#include <set>

namespace user_role_test {

using namespace auth;

TEST(UserRole, StoredNamesReadExactly)
{
    EXPECT_EQ(roleFromName("owner"), UserRole::owner);
    EXPECT_EQ(roleFromName("cashier"), UserRole::cashier);
    EXPECT_EQ(roleFromName("viewer"), UserRole::viewer);
    for (const char *odd : {"Owner", "OWNER", " owner", "admin", ""})
        EXPECT_EQ(roleFromName(odd), UserRole::viewer) << odd;
    for (UserRole role : kAllRoles)
        EXPECT_EQ(roleFromName(roleName(role)), role);
}

TEST(RolePermissions, MatrixByRole)
{
    const std::set<Permission> cashier{Permission::createVoucher, Permission::manageParties, Permission::manageItems};
    const std::set<Permission> viewer{Permission::viewReports};
    // Runs over kAllPermissions, so a permission added there is expected to be the owner's alone
    // until a set above lists it.
    for (Permission right : kAllPermissions) {
        EXPECT_TRUE(RolePermissions::can(UserRole::owner, right));
        EXPECT_EQ(RolePermissions::can(UserRole::cashier, right), cashier.count(right) == 1) << int(right);
        EXPECT_EQ(RolePermissions::can(UserRole::viewer, right), viewer.count(right) == 1) << int(right);
    }
}

} // namespace user_role_test
