/*
 * Runs the account and account group queries on a temporary database seeded with the default
 * chart, then reads the rows back to see what was stored. The fixture opens the books before each
 * test, and its run helper hands an executor to a lambda and returns the lambda's result. An
 * account holds both a link to its group and a copy of the group's path as text, so several tests
 * check that the text follows the link after a save, a rename or a resync, and is left alone where
 * there is no link.
 */
#include "data/database/accounting/account_queries_worker.h"

#include "core/accounting/account_fields.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/system_account_cache.h"
#include "data/sql/sql_value.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace account_queries_test {

namespace {

// Has to match the separator that groupPath writes, because whole paths are compared.
const QString kDash = QStringLiteral(" — ");

// GoogleTest builds a new fixture object for each test, so groups and accounts added in one test
// are not there in the next.
class AccountBooks : public testing::Test
{
protected:
    void SetUp() override
    {
        // Seeds the groups and accounts that the tests look up by name or code, such as Fixed
        // Assets and 1000.
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t group(const QString &name, AccountType type = AccountType::asset, std::optional<int64_t> parent = {})
    {
        // The nullopt before the parent is the group's id: without an id a group is added, and
        // with one it is renamed.
        return run([&](sql::Executor &ex) { return upsertAccountGroup(ex, db(), name, type, std::nullopt, parent); });
    }
    int64_t groupNamed(const char *name)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(
                ex.scalar("SELECT id FROM account_groups WHERE name = ?", {QString::fromUtf8(name)}));
        });
    }
    // An account written straight to the table, with the group text given (not derived).
    int64_t account(const char *code, std::optional<int64_t> groupId, std::optional<QString> groupName,
                    bool active = true, const char *type = "asset")
    {
        // Going round upsertAccount means that nothing derives the text from the link, so a test
        // can store a path that is out of date.
        return run([&](sql::Executor &ex) {
            AccountsChanges c = AccountsChanges::insert(code, QStringLiteral("Ledger ") + code, type);
            c.groupId = groupId;
            c.groupName = groupName;
            c.active = active;
            return db().accounts().insert(ex, c);
        });
    }
    Account byCode(const char *code)
    {
        return run([&](sql::Executor &ex) {
            // The code must be a stored one, because the optional row is dereferenced directly.
            return *db().accounts().selectOne(ex, "WHERE code = ?", {QString::fromLatin1(code)});
        });
    }
    std::optional<QString> groupText(const char *code) { return byCode(code).groupName; }
    QString path(int64_t id)
    {
        return run([&](sql::Executor &ex) { return groupPath(ex, db(), id); });
    }
    std::vector<QString> codes(const std::vector<Account> &accounts)
    {
        std::vector<QString> out;
        for (const Account &a : accounts)
            out.push_back(a.code);
        return out;
    }
    // Counts entries by their opening link, so journal entries made for vouchers do not show up
    // here.
    int64_t openingEntries(int64_t accountId)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(
                ex.scalar("SELECT COUNT(*) FROM journal_entries WHERE account_opening_for = ?", {accountId}));
        });
    }

    testsupport::TempDatabase t;
};

TEST_F(AccountBooks, GroupPathWalksUpToThirtyLevelsAndStopsOnACycle)
{
    const int64_t fixed = groupNamed("Fixed Assets");
    const int64_t furniture = group("Furniture", AccountType::asset, fixed);

    std::optional<int64_t> parent;
    int64_t deepest = 0;
    // Builds a chain from L1 down to L31, each the parent of the next. The path of L31 counts L31
    // itself as one level, so its thirty names are L2 to L31 and L1 is cut off.
    for (int level = 1; level <= 31; ++level) {
        deepest = group(QStringLiteral("L%1").arg(level), AccountType::liability, parent);
        parent = deepest;
    }
    QStringList thirty;
    for (int level = 2; level <= 31; ++level)
        thirty << QStringLiteral("L%1").arg(level);

    // A cycle only stored data can hold: Loop A's parent is Loop B, whose parent is Loop A.
    const int64_t loopA = group("Loop A", AccountType::equity);
    const int64_t loopB = group("Loop B", AccountType::equity, loopA);
    // An upsert on an existing group leaves its parent alone, so the cycle has to be closed with
    // plain SQL.
    run([&](sql::Executor &ex) { ex.execute("UPDATE account_groups SET parent_id = ? WHERE id = ?", {loopB, loopA}); });

    // An unknown id gives an empty path. From Loop B the walk reaches Loop A, whose parent has
    // already been visited, and stops with each name used once.
    const std::vector<std::pair<int64_t, QString>> cases{
        {987654, QString()},
        {fixed, "Fixed Assets"},
        {furniture, "Fixed Assets" + kDash + "Furniture"},
        {deepest, thirty.join(kDash)},
        {loopB, "Loop A" + kDash + "Loop B"},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(path(id), expected) << id;
}

TEST_F(AccountBooks, AddingAGroupTrimsItsNameAndTakesTheDefaults)
{
    const int64_t fixed = groupNamed("Fixed Assets");
    const int64_t plant = group("  Plant \t", AccountType::asset, fixed);
    const auto row = run([&](sql::Executor &ex) { return *db().accountGroups().byId(ex, plant); });
    EXPECT_EQ(row.name, QString("Plant"));
    EXPECT_EQ(row.type, QString("asset"));
    EXPECT_EQ(row.parentId, fixed);
    EXPECT_EQ(row.sortOrder, 100);

    // A rename with a parent changes the name only.
    const int64_t loans = groupNamed("Loans");
    run([&](sql::Executor &ex) {
        return upsertAccountGroup(ex, db(), " Machinery ", AccountType::liability, plant, loans);
    });
    const auto renamed = run([&](sql::Executor &ex) { return *db().accountGroups().byId(ex, plant); });
    EXPECT_EQ(renamed.name, QString("Machinery"));
    EXPECT_EQ(renamed.type, QString("asset"));
    EXPECT_EQ(renamed.parentId, fixed);
}

TEST_F(AccountBooks, ANameTheTableRefusesWritesNothing)
{
    // The whole list is compared at the end, so a group added or renamed by a refused call would
    // show up as a difference.
    const auto before = run([&](sql::Executor &ex) { return allAccountGroups(ex, db()); });
    // Three blanks trim down to an empty name, and 81 characters are too many.
    for (const QString &name : {QString("   "), QString(81, QChar('x'))})
        EXPECT_THROW(group(name), sql::InvalidDataError) << name.size();
    const int64_t fixed = groupNamed("Fixed Assets");
    // Here an id is given, so this is a rename, and it is held to the same limit as an insert.
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     return upsertAccountGroup(ex, db(), QString(81, QChar('y')), AccountType::asset, fixed);
                 }),
                 sql::InvalidDataError);
    EXPECT_EQ(run([&](sql::Executor &ex) { return allAccountGroups(ex, db()); }), before);
}

TEST_F(AccountBooks, RenamingRewritesThePathsUnderTheGroupAndNothingElse)
{
    // The group to be renamed sits in the middle of a tree, with Office and Chairs below it, so
    // paths have to be rebuilt at three depths.
    const int64_t fixed = groupNamed("Fixed Assets");
    const int64_t furniture = group("Furniture", AccountType::asset, fixed);
    const int64_t office = group("Office", AccountType::asset, furniture);
    const int64_t chairs = group("Chairs", AccountType::asset, office);
    const int64_t vehicles = group("Vehicles", AccountType::asset, fixed);
    // The stale text shows which rows get rewritten. 1502 and 1503 are inactive and are rewritten
    // too, so a resync does not look at the active flag.
    account("1501", furniture, "stale");
    account("1502", office, "stale", false);
    account("1503", chairs, "stale", false);
    account("1504", vehicles, "Fixed Assets" + kDash + "Vehicles");
    // This account has no link, and its text equals the old path. It keeps that text, because
    // accounts are found by group id and not by matching words.
    account("1505", std::nullopt, QString("Fixed Assets") + kDash + "Furniture");
    account("1506", std::nullopt, std::nullopt);

    run([&](sql::Executor &ex) { return upsertAccountGroup(ex, db(), "Fixtures", AccountType::asset, furniture); });

    const QString top = "Fixed Assets" + kDash + "Fixtures";
    // 1400 is a seeded account filed directly under Fixed Assets, above the renamed group, so its
    // text does not change.
    const std::vector<std::pair<const char *, std::optional<QString>>> expected{
        {"1501", top},
        {"1502", top + kDash + "Office"},
        {"1503", top + kDash + "Office" + kDash + "Chairs"},
        {"1504", "Fixed Assets" + kDash + "Vehicles"},
        {"1505", QString("Fixed Assets") + kDash + "Furniture"},
        {"1506", std::nullopt},
        {"1400", QString("Fixed Assets")},
    };
    for (const auto &[code, text] : expected)
        EXPECT_EQ(groupText(code), text) << code;
}

TEST_F(AccountBooks, ResyncEndsOnAStoredCycleOfParents)
{
    const int64_t a = group("A", AccountType::equity);
    const int64_t b = group("B", AccountType::equity, a);
    const int64_t c = group("C", AccountType::equity, b);
    // Makes C the parent of A, which closes the ring. A resync goes from a group down to its
    // children, so without a stop it would go round A, B and C for ever.
    run([&](sql::Executor &ex) { ex.execute("UPDATE account_groups SET parent_id = ? WHERE id = ?", {c, a}); });
    account("3501", a, std::nullopt, true, "equity");
    account("3502", c, std::nullopt, true, "equity");

    run([&](sql::Executor &ex) { _resyncGroupNames(ex, db(), a); });
    // From A the walk up goes to C and then B, so the path read from the top is B, C, A. From C it
    // goes to B and then A, which gives A, B, C.
    EXPECT_EQ(groupText("3501"), "B" + kDash + "C" + kDash + "A");
    EXPECT_EQ(groupText("3502"), "A" + kDash + "B" + kDash + "C");
}

TEST_F(AccountBooks, GroupListsOfOneTypeAndOfAll)
{
    group("zeta", AccountType::income);
    group("Alpha", AccountType::income);
    run([&](sql::Executor &ex) {
        AccountGroupsChanges first = AccountGroupsChanges::insert("Yonder", "income");
        // 5 is below the default of 100, so Yonder leads although its name sorts after Alpha. The
        // two seeded income groups fall between Alpha and zeta, which means that they share the
        // default.
        first.sortOrder = 5;
        db().accountGroups().insert(ex, first);
    });
    std::vector<QString> names;
    for (const AccountGroup &g : run([&](sql::Executor &ex) { return accountGroupsOfType(ex, db(), AccountType::income); }))
        names.push_back(g.name);
    // Sort order first, then names as stored text (capitals before small letters).
    EXPECT_EQ(names, (std::vector<QString>{"Yonder", "Alpha", "Direct Income", "Indirect Income", "zeta"}));
    // Eleven seeded groups and the three added here.
    EXPECT_EQ(run([&](sql::Executor &ex) { return allAccountGroups(ex, db()); }).size(), 14u);
}

TEST_F(AccountBooks, AccountListsByCodeWithOrWithoutInactiveOnes)
{
    account("1010A", std::nullopt, std::nullopt, false);
    const auto all = run([&](sql::Executor &ex) { return allAccounts(ex, db()); });
    // The 37 seeded accounts and the inactive one. Codes sort as text, which puts 1010A straight
    // after 1010, at index 2, and the list by type leaves it out.
    ASSERT_EQ(all.size(), 38u);
    EXPECT_EQ(all[0].code, QString("1000"));
    EXPECT_EQ(all[2].code, QString("1010A"));
    const auto assets = codes(run([&](sql::Executor &ex) { return accountsOfType(ex, db(), AccountType::asset); }));
    EXPECT_EQ(assets, (std::vector<QString>{"1000", "1010", "1100", "1200", "1300", "1310", "1320", "1400", "1410"}));
}

TEST_F(AccountBooks, OtherLedgersLeaveOutMoneyPartyIncomeAndExpenseAccounts)
{
    // Of the nine seeded assets, 1000, 1010 and 1100 are missing from this list, and no income or
    // expense code is in it.
    const std::vector<QString> defaults{"1200", "1300", "1310", "1320", "1400", "1410", "2100",
                                        "2110", "2120", "2200", "3000", "3010", "3100"};
    EXPECT_EQ(codes(run([&](sql::Executor &ex) { return otherLedgerAccounts(ex, db()); })), defaults);

    // A bank ledger and a plain current asset are money accounts; an inactive ledger is left out.
    run([&](sql::Executor &ex) {
        // 1020 is recognised by its bank flag alone, as it has no group text. 1030 is recognised
        // by the text Current Assets, although it has no group link.
        AccountsChanges bank = AccountsChanges::insert("1020", "HDFC", "asset");
        bank.isBankAccount = true;
        db().accounts().insert(ex, bank);
        AccountsChanges petty = AccountsChanges::insert("1030", "Petty Cash", "asset");
        petty.groupName = std::optional<QString>("Current Assets");
        db().accounts().insert(ex, petty);
        ex.execute("UPDATE accounts SET active = 0 WHERE code = '1410'");
    });
    // Neither new account may appear, so the expected list is the default one less 1410.
    auto expected = defaults;
    expected.erase(std::find(expected.begin(), expected.end(), QString("1410")));
    EXPECT_EQ(codes(run([&](sql::Executor &ex) { return otherLedgerAccounts(ex, db()); })), expected);
}

TEST_F(AccountBooks, SuggestedCodesFollowTheActiveAccountsOfEachType)
{
    // suggestAccountCode works on a plain list of codes. That list comes from accountsOfType,
    // which is why inactive accounts have no say in the result.
    const auto suggest = [&](AccountType type) {
        return suggestAccountCode(type,
                                  codes(run([&](sql::Executor &ex) { return accountsOfType(ex, db(), type); })));
    };
    // Each suggestion is ten above the highest active code of the type: the assets end at 1410, so
    // the next is 1420.
    const std::vector<std::pair<AccountType, int64_t>> defaults{{AccountType::expense, 5910},
                                                                {AccountType::asset, 1420},
                                                                {AccountType::liability, 2210},
                                                                {AccountType::equity, 3110},
                                                                {AccountType::income, 4910}};
    for (const auto &[type, code] : defaults)
        EXPECT_EQ(suggest(type), code) << accountTypeName(type).toStdString();

    account("5910", std::nullopt, std::nullopt, true, "expense");
    // Were this inactive account counted, the suggestion would be 6000 and not 5920.
    account("5990", std::nullopt, std::nullopt, false, "expense");
    EXPECT_EQ(suggest(AccountType::expense), 5920);
    // The suggestion is not held within the 5000s: once 6000 is in use, it moves on to 6010.
    account("6000", std::nullopt, std::nullopt, true, "expense");
    EXPECT_EQ(suggest(AccountType::expense), 6010);
}

TEST_F(AccountBooks, DeleteRefusesWithTheReasonAndKeepsTheAccount)
{
    const int64_t unused = account("1600", std::nullopt, std::nullopt);
    const int64_t withOpening = account("1601", std::nullopt, std::nullopt);
    run([&](sql::Executor &ex) {
        // Only the opening balance is set, so the name and code stay as stored. The upsert also
        // posts the opening entry, and that entry is what blocks the delete later.
        AccountsChanges c;
        c.openingBalance = 500.0;
        upsertAccount(ex, db(), c, withOpening);
    });
    // A cancelled voucher keeps no journal entry but still names its payment account.
    const int64_t payment = account("1602", std::nullopt, std::nullopt);
    run([&](sql::Executor &ex) {
        // The voucher goes straight into the table and is never posted, so the refusal has to come
        // from its payment account column.
        VouchersChanges v = VouchersChanges::insert("payment_out", 1, QDateTime(QDate(2025, 6, 1), QTime(10, 0)), 100);
        v.paymentAccountId = std::optional<int64_t>(payment);
        v.status = QStringLiteral("cancelled");
        db().vouchers().insert(ex, v);
    });
    const int64_t cash = byCode("1000").id;

    // deleteAccount returns its reason as text, and nullopt means that the account was deleted.
    const std::vector<std::tuple<int64_t, std::optional<QString>>> cases{
        {424242, QString("Account not found")},
        {cash, QString("Cash in Hand is used by the app's own posting rules and cannot be deleted. You can rename it "
                       "instead.")},
        {withOpening, QString("Ledger 1601 already has entries against it. Mark it inactive instead so the history "
                              "stays intact.")},
        {payment, QString("Ledger 1602 already has entries against it. Mark it inactive instead so the history stays "
                          "intact.")},
        {unused, std::nullopt},
    };
    for (const auto &[id, expected] : cases) {
        // For the unknown id both reads give nullopt, so it passes the same comparison as a
        // refused delete.
        const auto before = run([&](sql::Executor &ex) { return accountById(ex, db(), id); });
        EXPECT_EQ(run([&](sql::Executor &ex) { return deleteAccount(ex, db(), id); }), expected) << id;
        const auto after = run([&](sql::Executor &ex) { return accountById(ex, db(), id); });
        if (expected)
            EXPECT_EQ(after, before) << id;
        else
            EXPECT_FALSE(after.has_value()) << id;
    }
    EXPECT_EQ(openingEntries(withOpening), 1);
}

TEST_F(AccountBooks, SavingAnAccountFilesItsPathPostsItsOpeningAndDropsTheKeyMap)
{
    const int64_t fixed = groupNamed("Fixed Assets");
    const int64_t plant = group("Plant", AccountType::asset, fixed);
    // Fills the cache first, so that finding it empty after the save shows that the save dropped
    // it.
    run([&](sql::Executor &ex) { systemAccounts(ex, db()); });

    AccountsChanges c = AccountsChanges::insert("1420", "Lathe", "asset");
    c.groupId = std::optional<int64_t>(plant);
    // This text is discarded, because a group id is set and the path is worked out from that
    // group.
    c.groupName = std::optional<QString>("whatever the form said");
    c.openingBalance = 1500.0;
    const int64_t id = run([&](sql::Executor &ex) { return upsertAccount(ex, db(), c); });
    EXPECT_FALSE(db().systemAccountCache().map.has_value());
    EXPECT_EQ(groupText("1420"), "Fixed Assets" + kDash + "Plant");
    EXPECT_EQ(openingEntries(id), 1);

    // An edit without a group keeps the text it is given; a zero opening removes the entry.
    AccountsChanges edit;
    // Assigning an empty optional writes NULL and so clears the link. Fields that are not
    // assigned, such as the code and name here, keep their stored values.
    edit.groupId = std::optional<int64_t>();
    edit.groupName = std::optional<QString>("Bank Accounts");
    edit.openingBalance = 0.0;
    run([&](sql::Executor &ex) { return upsertAccount(ex, db(), edit, id); });
    EXPECT_EQ(groupText("1420"), QString("Bank Accounts"));
    EXPECT_FALSE(byCode("1420").groupId.has_value());
    EXPECT_EQ(openingEntries(id), 0);
}

TEST_F(AccountBooks, ACodeInUseFailsTheSaveAndIsToldApart)
{
    account("1600", std::nullopt, std::nullopt, false);
    // Hands back the exception as a pointer, which is the form isDuplicateCode takes. A null
    // pointer means that the save went through.
    const auto save = [&](const char *code, const char *name) {
        try {
            run([&](sql::Executor &ex) {
                return upsertAccount(ex, db(), AccountsChanges::insert(code, name, "asset"));
            });
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    // The account that holds 1600 is inactive, but its code is still taken.
    const auto taken = save("1600", "Second");
    ASSERT_TRUE(taken);
    EXPECT_TRUE(isDuplicateCode(taken));
    // Thirteen characters are one more than a code may have, so this save fails for a reason other
    // than a duplicate.
    const auto tooLong = save("1234567890123", "Long");
    ASSERT_TRUE(tooLong);
    EXPECT_FALSE(isDuplicateCode(tooLong));
    // 37 seeded accounts and the inactive 1600: neither failed save left a row behind.
    EXPECT_EQ(run([&](sql::Executor &ex) { return allAccounts(ex, db()); }).size(), 38u);
}

} // namespace

} // namespace account_queries_test
