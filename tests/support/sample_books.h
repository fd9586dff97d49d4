/*
 * Fills a database with a small, fixed set of linked rows and counts the rows of its tables, so a
 * test can delete a parent and compare the counts before and after. SampleBooks::write runs
 * writeRows in one transaction and hands back the ids the inserts returned. Parents are written
 * before the rows that name them, because their ids are passed on. A row added here must name the
 * `other…` parents unless it is meant to depend on a row that tests delete.
 */
#pragma once

#include "data/database/store/app_database.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/bank_imports_table.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/bom_lines_table.h"
#include "data/tables/bom_outputs_table.h"
#include "data/tables/item_colors_table.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/job_work_challan_lines_table.h"
#include "data/tables/job_work_challans_table.h"
#include "data/tables/job_work_return_lines_table.h"
#include "data/tables/job_work_returns_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>

#include <map>
#include <string>

namespace testsupport {

// A small set of books with one row for every parent a key can name. The rows a test deletes (`party`,
// `item`, `variant`, `account`, `group`, `user`) are named only by their cascading dependants: the party's
// and the account's opening entries (whose lines name them too) and the item's colours, sizes and variant.
// Everything else hangs off the `other…` rows.
struct SampleBooks {
    // Every id is 0 until writeRows stores what the matching insert returned.
    int64_t party = 0;
    int64_t otherParty = 0;
    int64_t item = 0;
    int64_t variant = 0;
    int64_t otherItem = 0;
    int64_t user = 0;
    int64_t group = 0;
    int64_t account = 0;
    int64_t otherAccount = 0;
    int64_t partyOpening = 0;
    int64_t accountOpening = 0;
    int64_t voucher = 0;
    int64_t manualEntry = 0;
    int64_t bom = 0;
    int64_t bankImport = 0;
    int64_t challan = 0;
    int64_t challanLine = 0;
    int64_t jobReturn = 0;
    int64_t returnLine = 0;

    // One fixed day at local midnight, shared by all the dated rows, so their dates do not depend
    // on when the test runs.
    static QDateTime day() { return QDateTime(QDate(2024, 4, 1), QTime(0, 0)); }

    static SampleBooks write(const AppDatabase &db, sql::Executor &ex)
    {
        return sql::transaction(ex, [&] { return writeRows(db, ex); });
    }

private:
    static SampleBooks writeRows(const AppDatabase &db, sql::Executor &ex)
    {
        SampleBooks b;
        b.party = db.parties().insert(ex, PartiesChanges::insert("Asha Traders"));
        b.otherParty = db.parties().insert(ex, PartiesChanges::insert("Job Worker"));
        b.item = db.items().insert(ex, ItemsChanges::insert("Kurta"));
        for (const char *colour : {"Red", "Blue"})
            db.itemColors().insert(ex, ItemColorsChanges::insert(b.item, colour));
        for (const char *size : {"M", "L"})
            db.itemSizes().insert(ex, ItemSizesChanges::insert(b.item, size));
        // The variant pairs a colour and a size already written for the same item, Red and M; Blue
        // and L stay without a variant.
        auto variant = ItemVariantsChanges::insert(b.item);
        variant.color = QString("Red");
        variant.size = QString("M");
        b.variant = db.itemVariants().insert(ex, variant);
        b.otherItem = db.items().insert(ex, ItemsChanges::insert("Cloth"));
        b.user = db.users().insert(ex, UsersChanges::insert("asha", "Asha", "hash"));
        // No account below is given this group, so nothing written here names it.
        b.group = db.accountGroups().insert(ex, AccountGroupsChanges::insert("Current Assets", "asset"));
        b.account = db.accounts().insert(ex, AccountsChanges::insert("1010", "Bank Account", "asset"));
        b.otherAccount = db.accounts().insert(ex, AccountsChanges::insert("1000", "Cash in Hand", "asset"));

        auto partyOpening = JournalEntriesChanges::insert(day());
        partyOpening.partyOpeningFor = b.party;
        b.partyOpening = db.journalEntries().insert(ex, partyOpening);
        // Both lines post to `otherAccount`, so this entry never names `account` and the party and
        // the account can be deleted independently. Only the debit carries the party; 100 debit
        // against 100 credit keeps the entry balanced.
        auto debtorLine = JournalLinesChanges::insert(b.partyOpening, b.otherAccount);
        debtorLine.partyId = b.party;
        debtorLine.debit = 100.0;
        db.journalLines().insert(ex, debtorLine);
        auto equityLine = JournalLinesChanges::insert(b.partyOpening, b.otherAccount);
        equityLine.credit = 100.0;
        db.journalLines().insert(ex, equityLine);

        // The account's own entry: 50 debited to `account` and 50 credited to `otherAccount`.
        // Deleting `account` therefore concerns the whole entry, including a line that names the
        // account which stays.
        auto accountOpening = JournalEntriesChanges::insert(day());
        accountOpening.accountOpeningFor = b.account;
        b.accountOpening = db.journalEntries().insert(ex, accountOpening);
        auto bankLine = JournalLinesChanges::insert(b.accountOpening, b.account);
        bankLine.debit = 50.0;
        db.journalLines().insert(ex, bankLine);
        auto otherLine = JournalLinesChanges::insert(b.accountOpening, b.otherAccount);
        otherLine.credit = 50.0;
        db.journalLines().insert(ex, otherLine);

        b.voucher = db.vouchers().insert(ex, VouchersChanges::insert("sale", 1, day(), 118.0));
        // An entry with neither opening field set and no lines, so it hangs off no party or
        // account.
        b.manualEntry = db.journalEntries().insert(ex, JournalEntriesChanges::insert(day()));
        // `otherItem` serves as the product, the material and the output alike, which keeps `item`
        // free of any bill of materials.
        b.bom = db.billOfMaterials().insert(ex, BillOfMaterialsChanges::insert("Cutting", b.otherItem));
        db.bomLines().insert(ex, BomLinesChanges::insert(b.bom, b.otherItem, 2.0));
        db.bomOutputs().insert(ex, BomOutputsChanges::insert(b.bom, b.otherItem, 1.0));
        // Tied to `otherAccount`, because an import naming `account` would be one more dependant
        // of a row that tests delete.
        b.bankImport = db.bankImports().insert(ex, BankImportsChanges::insert(b.otherAccount, "march.csv"));
        // The job work rows form a chain: challan, its line, a return of that challan, and a
        // return line that names both the return and the challan line. With 10 sent and 4
        // returned, 6 are still out.
        b.challan = db.jobWorkChallans().insert(ex, JobWorkChallansChanges::insert("sent", b.otherParty, 1, day()));
        b.challanLine =
            db.jobWorkChallanLines().insert(ex, JobWorkChallanLinesChanges::insert(b.challan, b.otherItem, 10.0));
        b.jobReturn = db.jobWorkReturns().insert(ex, JobWorkReturnsChanges::insert(b.challan, day()));
        b.returnLine =
            db.jobWorkReturnLines().insert(ex, JobWorkReturnLinesChanges::insert(b.jobReturn, b.challanLine, 4.0));
        return b;
    }
};

// The number of rows of every table, by table name.
inline std::map<std::string, int64_t> rowCounts(const AppDatabase &db, sql::Executor &ex)
{
    // An empty table still gets an entry, with 0, so two maps taken from the same database have
    // the same keys and can be compared directly.
    std::map<std::string, int64_t> counts;
    // The name is joined into the SQL text, hence the quoting. std::get throws if the count does
    // not come back as an int64_t.
    for (const sql::TableInfo *table : db.allSchemaEntities())
        counts[table->actualTableName()] =
            std::get<int64_t>(ex.scalar("SELECT count(*) FROM " + sql::quoted(table->actualTableName())));
    return counts;
}

} // namespace testsupport
