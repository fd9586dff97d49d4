/*
 * Describes the users table and applies partial updates to AppUser values in memory. The
 * constructor and the text and hash helpers use one description that is built on first call.
 * copyWith() does not go through it and names each member itself.
 */
#include "data/tables/users_table.h"

const sql::TableSpec<AppUser, UsersChanges> &UsersTable::description()
{
    static const auto spec = [] {
        using R = AppUser;
        using C = UsersChanges;
        sql::TableSpec<R, C> t("users", "AppUser", "UsersChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // The upper limit comes from a shared constant, while the minimum of 3 is set here, so a
        // two-character name is outside the range.
        t.col(&R::username, &C::username, "username").lengthBetween(3, kUsernameMaxLength);
        t.col(&R::displayName, &C::displayName, "display_name").lengthBetween(1, kUserDisplayNameMaxLength);
        t.col(&R::passwordHash, &C::passwordHash, "password_hash");
        t.col(&R::role, &C::role, "role").defaultText("cashier");
        t.col(&R::active, &C::active, "active").defaultFlag(true);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        t.col(&R::lastLoginAt, &C::lastLoginAt, "last_login_at");
        t.addUniqueKey({"username"});
        return t;
    }();
    return spec;
}

UsersTable::UsersTable(const void *database, std::string alias)
    : sql::Table<AppUser, UsersChanges>(description(), database, std::move(alias))
{
}

std::string AppUser::toString() const { return UsersTable::description().recordText(*this); }
size_t AppUser::hash() const { return UsersTable::description().recordHash(*this); }
std::string UsersChanges::toString() const { return UsersTable::description().changesText(*this); }

// Starts from a full copy and overwrites just the members marked present, leaving this record
// untouched. Testing presence rather than the value lets active be changed to false. With only
// role present, for instance, the other seven members keep their current values. A column added to
// description() also needs a branch here, or a change to it would be dropped from the copy.
AppUser AppUser::copyWith(const UsersChanges &changes) const
{
    AppUser copy = *this;
    if (changes.id.present())
        copy.id = changes.id.value();
    if (changes.username.present())
        copy.username = changes.username.value();
    if (changes.displayName.present())
        copy.displayName = changes.displayName.value();
    if (changes.passwordHash.present())
        copy.passwordHash = changes.passwordHash.value();
    if (changes.role.present())
        copy.role = changes.role.value();
    if (changes.active.present())
        copy.active = changes.active.value();
    if (changes.createdAt.present())
        copy.createdAt = changes.createdAt.value();
    if (changes.lastLoginAt.present())
        copy.lastLoginAt = changes.lastLoginAt.value();
    return copy;
}
