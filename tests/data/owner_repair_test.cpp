/*
 * Checks that restoreMissingOwner promotes the first login when no user has the exact role
 * "owner", and otherwise changes nothing. Each case seeds its own database, runs the repair and
 * compares both the returned value and the stored rows.
 */
#include "data/database/auth/user_queries_worker.h"

#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace owner_repair_test {

namespace {

struct Login
{
    const char *username;
    const char *role;
    bool active;
};

} // namespace

TEST(OwnerRepairTest, OnlyACompanyWithUsersButNoOwnerIsRepaired)
{
    const struct
    {
        const char *name;
        std::vector<Login> logins;
        // Empty when the repair should promote nobody.
        std::optional<QString> promoted;
        std::vector<Login> after;
    } cases[] = {
        {"no users", {}, std::nullopt, {}},
        {"no owner: the oldest becomes an active owner",
         {{"zara", "cashier", false}, {"amit", "viewer", true}},
         "zara",
         {{"zara", "owner", true}, {"amit", "viewer", true}}},
        {"a disabled owner is left alone",
         {{"zara", "cashier", true}, {"amit", "owner", false}},
         std::nullopt,
         {{"zara", "cashier", true}, {"amit", "owner", false}}},
        {"a role in capitals is not an owner",
         {{"zara", "Owner", true}},
         "zara",
         {{"zara", "owner", true}}},
    };
    // A new database for each case keeps earlier logins from supplying an owner.
    for (const auto &c : cases) {
        testsupport::TempDatabase temp;
        const auto [promoted, users] = temp.sync([&](sql::Executor &ex) {
            // Rows go in one by one, so the first login listed is the oldest.
            for (const Login &login : c.logins) {
                UsersChanges row = UsersChanges::insert(login.username, login.username, "hash");
                row.role = QString(login.role);
                row.active = login.active;
                temp.db().users().insert(ex, row);
            }
            auto result = restoreMissingOwner(ex, temp.db());
            // Ordering by id makes the rows line up with the expected list.
            return std::pair{result, temp.db().users().select(ex, "ORDER BY \"id\"")};
        });
        EXPECT_EQ(promoted, c.promoted) << c.name;
        // Must stop here on a mismatch, because the loop indexes the expected list by the position
        // of the stored rows.
        ASSERT_EQ(users.size(), c.after.size()) << c.name;
        for (size_t i = 0; i < users.size(); ++i) {
            EXPECT_EQ(users[i].role, c.after[i].role) << c.name;
            EXPECT_EQ(users[i].active, c.after[i].active) << c.name;
        }
    }
}

} // namespace owner_repair_test
