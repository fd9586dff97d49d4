/*
 * Checks what deleting one row does to the rows that refer to it, in a temporary SQLite database
 * filled by SampleBooks::write. The first tests insert or link further rows, delete through
 * deleteRow, and mostly compare rowCounts taken before and after, so an effect on an unexpected
 * table shows up as well as a missing one. Between them they cover keys that remove dependants,
 * keys that clear a link and keys that refuse the delete. The last two tests check the same rules
 * as the database lists them, and that the watch hub uses them to run again the watchers of the
 * tables a delete reaches.
 */
#include "data/database/store/app_database.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/bank_rules_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "support/sample_books.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace delete_rules_test {

using testsupport::drainWorker;
using testsupport::rowCounts;
using testsupport::SampleBooks;
using testsupport::TempDatabase;
using testsupport::waitUntil;

namespace {

using Counts = std::map<std::string, int64_t>;

// Returns the count that execute reports. The tests expect 1 even where many dependants go too,
// because SQLite's change count leaves out rows removed by foreign key actions.
int deleteRow(sql::Executor &ex, const std::string &table, int64_t id)
{
    // A table name cannot be a bound parameter, so it is quoted into the text, while the id is
    // bound.
    return ex.execute("DELETE FROM " + sql::quoted(table) + " WHERE id = ?", {id});
}

// `after` minus `before`, leaving out the tables whose count did not change.
Counts difference(const Counts &before, const Counts &after)
{
    Counts out;
    // Both maps must cover the same tables: at() throws for a table that only `after` has, and a
    // table that only `before` has would go unnoticed. With 6 journal lines before and 4 after,
    // the entry is -2.
    for (const auto &[table, n] : after)
        if (n != before.at(table))
            out[table] = n - before.at(table);
    return out;
}

} // namespace

// Gives one sale a dependant through each key that points at vouchers, then deletes it. Rows that
// belong to the sale must go, while rows that merely mention it must stay with their link cleared.
TEST(DeleteRules, DeletingAVoucherTakesItsDependantsAndUnlinksTheRest)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const SampleBooks b = SampleBooks::write(db, ex);
        const int64_t sale = b.voucher;
        db.voucherLines().insert(ex, VoucherLinesChanges::insert(sale, b.otherItem, 1, 100, 100, 118));
        auto entry = JournalEntriesChanges::insert(b.day());
        entry.voucherId = sale;
        const int64_t entryId = db.journalEntries().insert(ex, entry);
        // These two lines name the entry and not the sale, so they can only go by a second step:
        // the voucher takes the entry, and the entry takes its lines.
        db.journalLines().insert(ex, JournalLinesChanges::insert(entryId, b.otherAccount));
        db.journalLines().insert(ex, JournalLinesChanges::insert(entryId, b.otherAccount));
        db.voucherPayments().insert(ex, VoucherPaymentsChanges::insert(sale, b.otherAccount, 50));
        db.attachments().insert(ex, AttachmentsChanges::insert(sale, "bill.pdf", "1_bill.pdf"));
        db.auditLogs().insert(ex, AuditLogsChanges::insert(sale, "edit", "typo"));
        db.productionLines().insert(ex, ProductionLinesChanges::insert(sale, b.otherItem, "input", 1));
        // The sale uses one return's credit, and is itself named as the return of another row.
        const int64_t salesReturn = db.vouchers().insert(ex, VouchersChanges::insert("sales_return", 1, b.day(), 10));
        const int64_t laterSale = db.vouchers().insert(ex, VouchersChanges::insert("sale", 2, b.day(), 30));
        // An adjustment has two keys to vouchers, and the sale stands in a different one in each
        // of these rows. Both rows must go, which makes the expected -2, while salesReturn and
        // laterSale themselves stay.
        db.voucherCreditAdjustments().insert(ex, VoucherCreditAdjustmentsChanges::insert(sale, salesReturn, 10));
        db.voucherCreditAdjustments().insert(ex, VoucherCreditAdjustmentsChanges::insert(laterSale, sale, 5));
        // A return made against the sale, and the bank line the sale was posted from.
        auto madeFrom = VouchersChanges::insert("sales_return", 2, b.day(), 20);
        // This key points from vouchers to vouchers. It is cleared and does not cascade, so the
        // count of vouchers falls by 1 and not by 2.
        madeFrom.sourceVoucherId = sale;
        const int64_t derived = db.vouchers().insert(ex, madeFrom);
        auto bankLine = BankTxnsChanges::insert(b.bankImport, b.otherAccount, b.day(), 118, "fp");
        // Set so that the check at the end can tell that the delete clears the link and leaves the
        // other columns alone.
        bankLine.status = QString("posted");
        bankLine.voucherId = sale;
        const int64_t txn = db.bankTxns().insert(ex, bankLine);

        // Taken after the last insert, so that the difference holds the effect of the delete
        // alone.
        const Counts before = rowCounts(db, ex);
        // One row is reported although 11 go in all, the sale and ten dependants.
        EXPECT_EQ(deleteRow(ex, "vouchers", sale), 1);
        // The maps must match exactly. bank_txns is not listed because its row is kept, and a
        // table that changed without being listed here would fail the comparison.
        EXPECT_EQ(difference(before, rowCounts(db, ex)), (Counts{{"vouchers", -1},
                                                                 {"voucher_lines", -1},
                                                                 {"journal_entries", -1},
                                                                 {"journal_lines", -2},
                                                                 {"voucher_payments", -1},
                                                                 {"attachments", -1},
                                                                 {"audit_logs", -1},
                                                                 {"production_lines", -1},
                                                                 {"voucher_credit_adjustments", -2}}));
        EXPECT_EQ(db.vouchers().byId(ex, derived)->sourceVoucherId, std::nullopt);
        // Dereferencing the result relies on the bank line still being there, which the comparison
        // of counts has just checked.
        const BankTxn kept = *db.bankTxns().byId(ex, txn);
        EXPECT_EQ(kept.voucherId, std::nullopt);
        EXPECT_EQ(kept.status, "posted");
    });
}

// Each case adds one reference to a sample row through a key that has no cascade, then tries to
// delete that row. The delete must fail on the foreign key and leave the row counts as they were.
TEST(DeleteRules, ARowNamedWithoutADeleteRuleCannotBeDeleted)
{
    // `target` picks the id to delete from `table`, and `nameIt` writes the row that refers to it.
    // `what` only labels failures.
    struct Case
    {
        const char *what;
        std::string table;
        std::function<int64_t(const SampleBooks &)> target;
        std::function<void(const AppDatabase &, sql::Executor &, const SampleBooks &)> nameIt;
    };
    using Db = const AppDatabase &;
    using Ex = sql::Executor &;
    using B = const SampleBooks &;
    // Builds a `nameIt` that inserts a sale after `set` has filled in the column under test. `set`
    // is copied into the returned function, so that may outlive this call. The cases below call
    // the result at once, which keeps the sample books they capture by reference alive for as long
    // as needed.
    auto voucherWith = [](const std::function<void(VouchersChanges &)> &set) {
        return [set](Db db, Ex ex, B b) {
            auto v = VouchersChanges::insert("sale", 9, b.day(), 1);
            set(v);
            db.vouchers().insert(ex, v);
        };
    };
    const auto party = [](B b) { return b.party; };
    const auto item = [](B b) { return b.item; };
    const auto account = [](B b) { return b.account; };
    const auto user = [](B b) { return b.user; };
    const std::vector<Case> cases = {
        {"party of a voucher", "parties", party,
         [&](Db db, Ex ex, B b) { voucherWith([&](auto &v) { v.partyId = b.party; })(db, ex, b); }},
        {"party of a journal line", "parties", party,
         [](Db db, Ex ex, B b) {
             // The line must hang on an entry that outlives the party. A line of the party's own
             // opening entry would be removed in the same statement and so would not hold the
             // delete back.
             auto line = JournalLinesChanges::insert(b.manualEntry, b.otherAccount);
             line.partyId = b.party;
             db.journalLines().insert(ex, line);
         }},
        {"party of a bank line", "parties", party,
         [](Db db, Ex ex, B b) {
             auto line = BankTxnsChanges::insert(b.bankImport, b.otherAccount, b.day(), 1, "fp");
             line.partyId = b.party;
             db.bankTxns().insert(ex, line);
         }},
        {"party of a bank rule", "parties", party,
         [](Db db, Ex ex, B b) {
             auto rule = BankRulesChanges::insert("NEFT");
             rule.partyId = b.party;
             db.bankRules().insert(ex, rule);
         }},
        {"party of a job-work challan", "parties", party,
         [](Db db, Ex ex, B b) {
             db.jobWorkChallans().insert(ex, JobWorkChallansChanges::insert("sent", b.party, 2, b.day()));
         }},
        {"item of a voucher line", "items", item,
         [](Db db, Ex ex, B b) {
             db.voucherLines().insert(ex, VoucherLinesChanges::insert(b.voucher, b.item, 1, 1, 1, 1));
         }},
        {"output item of a recipe", "items", item,
         [](Db db, Ex ex, B b) {
             db.billOfMaterials().insert(ex, BillOfMaterialsChanges::insert("Stitching", b.item));
         }},
        {"component of a recipe", "items", item,
         [](Db db, Ex ex, B b) { db.bomLines().insert(ex, BomLinesChanges::insert(b.bom, b.item, 1)); }},
        {"output of a recipe", "items", item,
         [](Db db, Ex ex, B b) { db.bomOutputs().insert(ex, BomOutputsChanges::insert(b.bom, b.item, 1)); }},
        {"item of a production line", "items", item,
         [](Db db, Ex ex, B b) {
             db.productionLines().insert(ex, ProductionLinesChanges::insert(b.voucher, b.item, "output", 1));
         }},
        {"item of a challan line", "items", item,
         [](Db db, Ex ex, B b) {
             db.jobWorkChallanLines().insert(ex, JobWorkChallanLinesChanges::insert(b.challan, b.item, 1));
         }},
        {"variant of a voucher line", "item_variants", [](B b) { return b.variant; },
         [](Db db, Ex ex, B b) {
             // The line names the item as well, but the row deleted here is the variant, so only
             // itemVariantId can cause the refusal.
             auto line = VoucherLinesChanges::insert(b.voucher, b.item, 1, 1, 1, 1);
             line.itemVariantId = b.variant;
             db.voucherLines().insert(ex, line);
         }},
        {"account of a voucher", "accounts", account,
         [&](Db db, Ex ex, B b) { voucherWith([&](auto &v) { v.accountId = b.account; })(db, ex, b); }},
        {"payment account of a voucher", "accounts", account,
         [&](Db db, Ex ex, B b) { voucherWith([&](auto &v) { v.paymentAccountId = b.account; })(db, ex, b); }},
        {"account of a split payment", "accounts", account,
         [](Db db, Ex ex, B b) {
             db.voucherPayments().insert(ex, VoucherPaymentsChanges::insert(b.voucher, b.account, 1));
         }},
        {"account of another journal line", "accounts", account,
         [](Db db, Ex ex, B b) {
             db.journalLines().insert(ex, JournalLinesChanges::insert(b.manualEntry, b.account));
         }},
        {"account of a bank import", "accounts", account,
         [](Db db, Ex ex, B b) { db.bankImports().insert(ex, BankImportsChanges::insert(b.account, "a.csv")); }},
        {"account of a bank line", "accounts", account,
         [](Db db, Ex ex, B b) {
             db.bankTxns().insert(ex, BankTxnsChanges::insert(b.bankImport, b.account, b.day(), 1, "fp"));
         }},
        {"account head of a bank line", "accounts", account,
         [](Db db, Ex ex, B b) {
             // The bank line's own account is the other one, which leaves accountHeadId as the
             // only key of this row that names the account being deleted.
             auto line = BankTxnsChanges::insert(b.bankImport, b.otherAccount, b.day(), 1, "fp");
             line.accountHeadId = b.account;
             db.bankTxns().insert(ex, line);
         }},
        {"account head of a bank rule", "accounts", account,
         [](Db db, Ex ex, B b) {
             auto rule = BankRulesChanges::insert("RENT");
             rule.accountHeadId = b.account;
             db.bankRules().insert(ex, rule);
         }},
        {"group of an account", "account_groups", [](B b) { return b.group; },
         [](Db db, Ex ex, B b) {
             // This case changes an existing account and adds no row: the other account is moved
             // into the group that is to be deleted.
             AccountsChanges changes;
             changes.groupId = b.group;
             db.accounts().updateById(ex, changes, b.otherAccount);
         }},
        {"parent of a group", "account_groups", [](B b) { return b.group; },
         [](Db db, Ex ex, B b) {
             auto sub = AccountGroupsChanges::insert("Cash", "asset");
             sub.parentId = b.group;
             db.accountGroups().insert(ex, sub);
         }},
        {"creator of a voucher", "users", user,
         [&](Db db, Ex ex, B b) { voucherWith([&](auto &v) { v.createdBy = b.user; })(db, ex, b); }},
        {"canceller of a voucher", "users", user,
         [&](Db db, Ex ex, B b) { voucherWith([&](auto &v) { v.cancelledBy = b.user; })(db, ex, b); }},
        {"user of an audit row", "users", user,
         [](Db db, Ex ex, B b) {
             auto audit = AuditLogsChanges::insert(b.voucher, "cancel", "duplicate");
             audit.userId = b.user;
             db.auditLogs().insert(ex, audit);
         }},
    };
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const SampleBooks b = SampleBooks::write(db, ex);
        for (const auto &c : cases) {
            // Nothing commits this transaction. If the voucher of the first case stayed, it would
            // also block the party in the cases after it, and those would pass without their own
            // key being tested.
            sql::Transaction undo(ex); // each case starts again from the sample books
            c.nameIt(db, ex, b);
            const Counts before = rowCounts(db, ex);
            // A delete that goes through is recorded as a failure without ending the test, so the
            // remaining cases still run.
            try {
                deleteRow(ex, c.table, c.target(b));
                ADD_FAILURE() << c.what << ": the delete went through";
            } catch (const sql::SqlError &e) {
                // A key without a delete rule fails at the end of the statement, a RESTRICT key at once.
                EXPECT_EQ(e.code() & 0xff, SQLITE_CONSTRAINT) << c.what << ": " << e.what();
                // Masking with 0xff leaves SQLite's primary code: SQLITE_CONSTRAINT_FOREIGNKEY is
                // 787, or 3 * 256 + 19, and 19 is SQLITE_CONSTRAINT. Unique and not-null failures
                // share that primary code, so the message is needed to tell that a foreign key
                // refused the delete.
                EXPECT_NE(std::string(e.what()).find("FOREIGN KEY constraint failed"), std::string::npos) << c.what;
            }
            // A party or account has an opening entry that cascades, so the failed statement may
            // already have removed rows. SQLite takes back the whole statement but not the
            // transaction, so the row added by `nameIt` is still counted on both sides.
            EXPECT_EQ(rowCounts(db, ex), before) << c.what;
        }
    });
}

// Deletes sample rows that no blocking key refers to and compares the complete set of changed
// counts, so a dependant left behind and a row removed too many both fail.
TEST(DeleteRules, CascadingKeysTakeTheDependantsAlong)
{
    // `removed` holds the change for each affected table, the deleted row's own included, so its
    // numbers are negative.
    struct Case
    {
        const char *what;
        std::string table;
        std::function<int64_t(const SampleBooks &)> target;
        Counts removed;
    };
    // The lines of a job-work return can be reached from a challan by two ways, through the
    // challan's lines and through its returns. The single row is still removed and counted once,
    // hence -1 in the challan case.
    const std::vector<Case> cases = {
        {"an item used nowhere",
         "items",
         [](auto &b) { return b.item; },
         {{"items", -1}, {"item_colors", -2}, {"item_sizes", -2}, {"item_variants", -1}}},
        // The opening entry's lines name the party and the account too; they go in the same statement.
        {"a party named only by its opening entry",
         "parties",
         [](auto &b) { return b.party; },
         {{"parties", -1}, {"journal_entries", -1}, {"journal_lines", -2}}},
        {"an account named only by its opening entry",
         "accounts",
         [](auto &b) { return b.account; },
         {{"accounts", -1}, {"journal_entries", -1}, {"journal_lines", -2}}},
        {"a journal entry",
         "journal_entries",
         [](auto &b) { return b.partyOpening; },
         {{"journal_entries", -1}, {"journal_lines", -2}}},
        {"a recipe",
         "bill_of_materials",
         [](auto &b) { return b.bom; },
         {{"bill_of_materials", -1}, {"bom_lines", -1}, {"bom_outputs", -1}}},
        {"a bank import",
         "bank_imports",
         [](auto &b) { return b.bankImport; },
         {{"bank_imports", -1}, {"bank_txns", -2}}},
        {"a challan",
         "job_work_challans",
         [](auto &b) { return b.challan; },
         {{"job_work_challans", -1},
          {"job_work_challan_lines", -1},
          {"job_work_returns", -1},
          {"job_work_return_lines", -1}}},
        {"a challan line",
         "job_work_challan_lines",
         [](auto &b) { return b.challanLine; },
         {{"job_work_challan_lines", -1}, {"job_work_return_lines", -1}}},
        {"a job-work return",
         "job_work_returns",
         [](auto &b) { return b.jobReturn; },
         {{"job_work_returns", -1}, {"job_work_return_lines", -1}}},
    };
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const SampleBooks b = SampleBooks::write(db, ex);
        // These two rows are the -2 of the bank import case. They are booked on the other account
        // because a bank line on b.account would block the case that deletes that account.
        for (const char *fp : {"a", "b"})
            db.bankTxns().insert(ex, BankTxnsChanges::insert(b.bankImport, b.otherAccount, b.day(), 1, fp));
        for (const auto &c : cases) {
            // Later cases need rows that earlier ones delete: the challan case takes along the
            // challan line and the return that the two cases after it delete themselves.
            sql::Transaction undo(ex); // each case starts again from the sample books
            const Counts before = rowCounts(db, ex);
            EXPECT_EQ(deleteRow(ex, c.table, c.target(b)), 1) << c.what;
            EXPECT_EQ(difference(before, rowCounts(db, ex)), c.removed) << c.what;
        }
    });
}

// A production voucher refers to its recipe by a key that is cleared on delete, so the run
// survives the recipe.
TEST(DeleteRules, DeletingARecipeUnlinksItsRunsAndKeepsTheirLines)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const SampleBooks b = SampleBooks::write(db, ex);
        auto run = VouchersChanges::insert("production", 1, b.day(), 40);
        run.bomId = b.bom;
        const int64_t runId = db.vouchers().insert(ex, run);
        // The line belongs to the run and has no key to the recipe, so it must still be there
        // afterwards, unlike the recipe's own bom_lines and bom_outputs.
        db.productionLines().insert(ex, ProductionLinesChanges::insert(runId, b.otherItem, "output", 1));
        deleteRow(ex, "bill_of_materials", b.bom);
        EXPECT_EQ(db.vouchers().byId(ex, runId)->bomId, std::nullopt);
        // Counts the whole table, so it relies on the sample books holding no production lines of
        // their own.
        EXPECT_EQ(db.productionLines().select(ex).size(), 1u);
    });
}

// Pins the full list of rules by which a delete in the first table changes the second, either
// removing its rows or updating them to clear a link. Keys that refuse the delete, such as the
// party of a voucher, have no entry.
TEST(DeleteRules, TheTwentyFourPropagationRules)
{
    TempDatabase t;
    using sql::UpdateKind;
    // The vectors are compared in order, so a rule in another position fails too. The pair of
    // vouchers and voucher_credit_adjustments stands twice because that table has two keys to
    // vouchers.
    const std::vector<sql::PropagationRule> expected = {
        {"bill_of_materials", "vouchers", UpdateKind::update},
        {"vouchers", "vouchers", UpdateKind::update},
        {"items", "item_variants", UpdateKind::remove},
        {"vouchers", "voucher_lines", UpdateKind::remove},
        {"vouchers", "journal_entries", UpdateKind::remove},
        {"parties", "journal_entries", UpdateKind::remove},
        {"accounts", "journal_entries", UpdateKind::remove},
        {"journal_entries", "journal_lines", UpdateKind::remove},
        {"vouchers", "attachments", UpdateKind::remove},
        {"bank_imports", "bank_txns", UpdateKind::remove},
        {"vouchers", "bank_txns", UpdateKind::update},
        {"vouchers", "audit_logs", UpdateKind::remove},
        {"bill_of_materials", "bom_lines", UpdateKind::remove},
        {"bill_of_materials", "bom_outputs", UpdateKind::remove},
        {"vouchers", "production_lines", UpdateKind::remove},
        {"job_work_challans", "job_work_challan_lines", UpdateKind::remove},
        {"job_work_challans", "job_work_returns", UpdateKind::remove},
        {"job_work_returns", "job_work_return_lines", UpdateKind::remove},
        {"job_work_challan_lines", "job_work_return_lines", UpdateKind::remove},
        {"items", "item_colors", UpdateKind::remove},
        {"items", "item_sizes", UpdateKind::remove},
        {"vouchers", "voucher_payments", UpdateKind::remove},
        {"vouchers", "voucher_credit_adjustments", UpdateKind::remove},
        {"vouchers", "voucher_credit_adjustments", UpdateKind::remove},
    };
    EXPECT_EQ(t.db().propagationRules(), expected);
    // The hub must hold the same list, since it answers which tables a delete reaches.
    EXPECT_EQ(t.db().watchHub().propagationRules(), expected);
}

// Watches every table, deletes one row and expects exactly one further delivery for each table the
// delete can reach, and none for the others.
TEST(DeleteRules, WatchersOfReachedTablesRunAgainAfterADelete)
{
    struct Case
    {
        std::string table;
        std::function<int64_t(const SampleBooks &)> target;
        std::set<std::string> reached;
    };
    // Removals are followed on from table to table, as from vouchers through journal_entries to
    // journal_lines. An update ends there: deleting a recipe reaches vouchers, whose bomId is
    // cleared, but not voucher_lines or the other dependants of a voucher.
    const std::vector<Case> cases = {
        {"vouchers",
         [](auto &b) { return b.voucher; },
         {"vouchers", "voucher_lines", "journal_entries", "journal_lines", "attachments", "audit_logs",
          "production_lines", "voucher_payments", "voucher_credit_adjustments", "bank_txns"}},
        {"job_work_challans",
         [](auto &b) { return b.challan; },
         {"job_work_challans", "job_work_challan_lines", "job_work_returns", "job_work_return_lines"}},
        {"bill_of_materials",
         [](auto &b) { return b.bom; },
         {"bill_of_materials", "bom_lines", "bom_outputs", "vouchers"}},
    };
    // Each case has its own database and watchers, so its deliveries are counted from zero.
    for (const auto &c : cases) {
        TempDatabase t;
        AppDatabase &db = t.db();
        // Asked before any row is written, so the answer rests on the rules and not on what the
        // tables hold.
        EXPECT_EQ(db.watchHub().affectedTables({{c.table, sql::UpdateKind::remove}}), c.reached) << c.table;

        // The books are written before the watchers are set up, so these inserts do not add to the
        // deliveries counted below.
        const SampleBooks b = t.sync([&](sql::Executor &ex) { return SampleBooks::write(db, ex); });
        // One watcher per table, each counting its deliveries.
        QObject context;
        // The delivery callbacks keep a reference to this map, so it is declared before the
        // handles and is destroyed after them.
        std::map<std::string, int> deliveries;
        std::vector<sql::WatchHandle> handles;
        for (const sql::TableInfo *table : db.allSchemaEntities()) {
            const std::string name = table->actualTableName();
            // The entry is made at once so that the wait below covers every table. Without it, a
            // table with no delivery yet would be missing from the map and the wait could end too
            // early.
            deliveries[name] = 0;
            handles.push_back(db.watch<int64_t>(
                &context,
                [name](sql::Executor &ex) {
                    // The count need not change for a second delivery to be expected: deleting a
                    // recipe leaves the number of vouchers as it was, yet their watcher must run
                    // again.
                    return std::get<int64_t>(ex.scalar("SELECT count(*) FROM " + sql::quoted(name)));
                },
                [&deliveries, name](const int64_t &) { ++deliveries[name]; }));
        }
        // Each first result must be in before the delete, so that a later count of 2 can only come
        // from a run after it.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(deliveries.begin(), deliveries.end(), [](const auto &d) { return d.second == 1; });
        }));

        t.sync([&](sql::Executor &ex) { deleteRow(ex, c.table, c.target(b)); });
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(c.reached.begin(), c.reached.end(), [&](const auto &n) { return deliveries[n] == 2; });
        })) << c.table;
        // The wait ends as soon as the reached tables have their second delivery. Draining the
        // worker first gives a surplus delivery, to these or to other tables, the chance to show
        // in the exact check below.
        drainWorker(t.db());
        for (const auto &[name, n] : deliveries)
            EXPECT_EQ(n, c.reached.count(name) ? 2 : 1) << c.table << " -> " << name;
    }
}

} // namespace delete_rules_test
