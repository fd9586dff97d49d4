/*
 * Checks the rules that the tables and their change sets keep: default values, text lengths,
 * unique keys, the wording of refusals, and the difference between an absent field and a NULL.
 * Most tests write rows to a temporary database and read them back, using SampleBooks where a row
 * needs others to refer to; the length checks call the table descriptions without storing
 * anything. Two tests also compare their case lists with the schema the database reports, so a new
 * table or a new length rule makes them fail until it is listed here.
 */
#include "data/database/store/app_database.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/bank_rules_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/units_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "support/sample_books.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace table_rules_test {

using testsupport::SampleBooks;
using testsupport::TempDatabase;

namespace {

// Inserts a change set, reads the row back and gives its text form with the id as 0, the creation time
// (checked to be the second of the insert) as "now" and the sample books' day as "day".
template <class Tbl> QString readBack(sql::Executor &ex, const Tbl &table, const typename Tbl::Changes &changes)
{
    // The clock is read in whole seconds on both sides of the insert, so a row written just as the
    // second changes still falls within the range.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    auto row = table.byId(ex, table.insert(ex, changes));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // A problem is returned as text instead of being raised, so it fails the caller's comparison,
    // where the table's name is printed with it.
    if (!row)
        return "no row";
    // The id depends on how many rows were stored before, so it is levelled to keep the expected
    // text fixed.
    row->id = 0;
    QString text = QString::fromStdString(row->toString());
    // Compiled only for rows that have a creation time; units and bom_lines, for example, have
    // none and skip the check.
    if constexpr (requires { row->createdAt; }) {
        const qint64 at = row->createdAt.toSecsSinceEpoch();
        if (at < before || at > after)
            return "created at " + QString::number(at) + ", not at the insert: " + text;
        // The label is part of the searched text, so another column that happens to hold the same
        // moment keeps its value and would show up as a difference.
        text.replace("createdAt: " + row->createdAt.toString(Qt::ISODate), "createdAt: now");
    }
    return text.replace(SampleBooks::day().toString(Qt::ISODate), "day");
}

// The rule of one text column. The table's own change-set type is hidden behind validate, so
// columns of different tables fit in one list; its second argument tells an insert from an update.
struct LengthCase
{
    std::string column; // table.column
    std::function<std::vector<sql::ValidationFailure>(const QString &, bool)> validate;
    // The name under which a validation failure reports the column.
    std::string field;
    int min;
    int max;
};

// On insert the rest of the change set holds the required values; on update the field stands alone.
template <class Tbl, class F>
LengthCase lengthCase(std::string column, sql::Value<F> Tbl::Changes::*member, typename Tbl::Changes base, int min,
                      int max)
{
    using Comp = typename Tbl::Changes;
    // The member pointer and the base are captured by value, because the lambda is kept in the
    // returned case after this call has ended.
    auto validate = [member, base](const QString &text, bool inserting) {
        Comp changes = inserting ? base : Comp{};
        changes.*member = text;
        return Tbl::description().validate(changes, inserting);
    };
    // Worked out before the column is moved into the result on the next line. For
    // "users.display_name" the part after the dot, "display_name", is handed to fieldNameOf.
    const std::string field = sql::fieldNameOf(column.substr(column.find('.') + 1));
    return {std::move(column), validate, field, min, max};
}

// Inserts `first`, then `clash`, which a unique key must refuse without touching the stored rows.
template <class Tbl>
void expectClashRefused(sql::Executor &ex, const Tbl &table, const typename Tbl::Changes &first,
                        const typename Tbl::Changes &clash)
{
    table.insert(ex, first);
    // Taken after the first insert, so the comparison at the end covers that row as well as those
    // stored earlier.
    const auto before = table.select(ex);
    try {
        table.insert(ex, clash);
        // Reached only if the second insert did not throw.
        ADD_FAILURE() << table.actualTableName() << ": the clash was stored";
    } catch (const sql::SqlError &e) {
        // The exact code is compared so that a refusal for another reason, such as a broken
        // foreign key, does not pass for the clash.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_UNIQUE) << e.what();
    }
    // All the rows are compared, so a clash that replaced the stored row or added a second one
    // would be noticed.
    EXPECT_EQ(table.select(ex), before) << table.actualTableName();
}

} // namespace

// Each case gives a table only its required values and compares the text of the whole row, so a
// changed default, a renamed field or a new column shows up here.
TEST(TableRules, RequiredValuesAloneReadBackWithEveryDefault)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // Writes the rows that the cases refer to: an item, a party, a voucher, an account, a
        // challan and others, whose ids are filled into the expected texts.
        const SampleBooks b = SampleBooks::write(db, ex);
        // A credit adjustment joins a sale to a return, so the last case needs a return voucher to
        // point at.
        const int64_t salesReturn = db.vouchers().insert(ex, VouchersChanges::insert("sales_return", 1, b.day(), 10));
        struct Case
        {
            const char *table;
            // The insert happens when this is called in the loop at the end. The lambdas capture
            // by reference, so they must run while the executor and the sample ids are still in
            // scope.
            std::function<QString()> read;
            QString expected;
        };
        const std::vector<Case> cases = {
            {"parties", [&] { return readBack(ex, db.parties(), PartiesChanges::insert("Ravi")); },
             "Party(id: 0, name: Ravi, phone: null, gstin: null, address: null, stateCode: null, type: customer, "
             "openingBalance: 0, createdAt: now)"},
            {"items", [&] { return readBack(ex, db.items(), ItemsChanges::insert("Bolt")); },
             "Item(id: 0, name: Bolt, code: null, description: null, unit: PCS, hsnCode: null, gstRate: 0, "
             "salePrice: 0, salePriceInclusive: false, purchasePrice: 0, openingStock: 0, minStock: null, mrp: null, "
             "createdAt: now, altUnit: null, altUnitFactor: null, isService: false, hasVariants: false)"},
            {"users", [&] { return readBack(ex, db.users(), UsersChanges::insert("ravi", "Ravi", "h")); },
             "AppUser(id: 0, username: ravi, displayName: Ravi, passwordHash: h, role: cashier, active: true, "
             "createdAt: now, lastLoginAt: null)"},
            {"account_groups",
             [&] { return readBack(ex, db.accountGroups(), AccountGroupsChanges::insert("Capital", "equity")); },
             "AccountGroup(id: 0, name: Capital, type: equity, parentId: null, sortOrder: 100, createdAt: now)"},
            {"accounts",
             [&] {
                 // Code, name and type are enough. The group, the system key and the bank details
                 // stay null, and the account starts active.
                 return readBack(ex, db.accounts(), AccountsChanges::insert("3000", "Capital Account", "equity"));
             },
             "Account(id: 0, code: 3000, name: Capital Account, type: equity, groupName: null, groupId: null, "
             "systemKey: null, openingBalance: 0, active: true, createdAt: now, isBankAccount: false, bankName: null, "
             "bankAccountNo: null, ifscCode: null)"},
            {"bill_of_materials",
             [&] {
                 // The output item must be given, while the quantity made falls back to 1 and both
                 // costs to 0.
                 return readBack(ex, db.billOfMaterials(), BillOfMaterialsChanges::insert("Dyeing", b.otherItem));
             },
             QString("BillOfMaterial(id: 0, name: Dyeing, outputItemId: %1, outputQty: 1, notes: null, "
                     "defaultLabourCost: 0, defaultOverheadCost: 0, active: true, createdAt: now)")
                 .arg(b.otherItem)},
            {"vouchers",
             [&] { return readBack(ex, db.vouchers(), VouchersChanges::insert("purchase", 7, b.day(), 250.5)); },
             "Voucher(id: 0, type: purchase, number: 7, docNo: null, partyId: null, date: day, subtotal: 0, "
             "discount: 0, discountType: null, discountValue: 0, taxAmount: 0, roundOff: 0, total: 250.5, "
             "amountPaid: 0, notes: null, createdAt: now, createdBy: null, accountId: null, paymentAccountId: null, "
             "supplierInvoiceNo: null, supplierInvoiceDate: null, status: active, cancelledAt: null, "
             "cancelledBy: null, cancelReason: null, labourCost: 0, overheadCost: 0, bomId: null, "
             "sourceVoucherId: null)"},
            {"item_variants",
             [&] { return readBack(ex, db.itemVariants(), ItemVariantsChanges::insert(b.otherItem)); },
             QString("ItemVariant(id: 0, itemId: %1, color: null, size: null, openingStock: 0, createdAt: now)")
                 .arg(b.otherItem)},
            {"voucher_lines",
             [&] {
                 // The amounts are stored as given: a total of 118 over a taxable value of 100
                 // stands beside taxes of 0, so nothing is worked out or compared at this level.
                 return readBack(ex, db.voucherLines(),
                                 VoucherLinesChanges::insert(b.voucher, b.otherItem, 2, 50, 100, 118));
             },
             QString("VoucherLine(id: 0, voucherId: %1, itemId: %2, description: null, qty: 2, rate: 50, "
                     "discountPct: 0, gstRate: 0, taxableValue: 100, cgst: 0, sgst: 0, igst: 0, lineTotal: 118, "
                     "unitCode: null, unitFactor: null, baseQty: null, itemVariantId: null)")
                 .arg(b.voucher)
                 .arg(b.otherItem)},
            {"journal_entries",
             [&] { return readBack(ex, db.journalEntries(), JournalEntriesChanges::insert(b.day())); },
             "JournalEntry(id: 0, date: day, voucherId: null, partyOpeningFor: null, accountOpeningFor: null, "
             "narration: null, createdAt: now)"},
            {"journal_lines",
             [&] {
                 // Debit and credit both default to 0, so the table accepts a line with neither
                 // side filled in.
                 return readBack(ex, db.journalLines(), JournalLinesChanges::insert(b.manualEntry, b.otherAccount));
             },
             QString("JournalLine(id: 0, entryId: %1, accountId: %2, partyId: null, debit: 0, credit: 0, note: null)")
                 .arg(b.manualEntry)
                 .arg(b.otherAccount)},
            {"units", [&] { return readBack(ex, db.units(), UnitsChanges::insert("BOX", "Box")); },
             "Unit(id: 0, code: BOX, name: Box, uqc: OTH-OTHERS, active: true, sortOrder: 100)"},
            {"attachments",
             [&] {
                 // The MIME type falls back to an empty text, not to null, and the size to 0.
                 return readBack(ex, db.attachments(),
                                 AttachmentsChanges::insert(b.voucher, "bill.pdf", "1_bill.pdf"));
             },
             QString("Attachment(id: 0, voucherId: %1, originalName: bill.pdf, storedName: 1_bill.pdf, mimeType: , "
                     "sizeBytes: 0, createdAt: now)")
                 .arg(b.voucher)},
            {"bank_imports",
             [&] { return readBack(ex, db.bankImports(), BankImportsChanges::insert(b.otherAccount, "april.csv")); },
             QString("BankImport(id: 0, accountId: %1, fileName: april.csv, columnMap: , headerSignature: , "
                     "fromDate: null, toDate: null, rowCount: 0, createdAt: now)")
                 .arg(b.otherAccount)},
            {"bank_txns",
             [&] {
                 // The amount keeps its sign. Narration and reference default to empty texts,
                 // while the balance and the links to party, account head and voucher default to
                 // null.
                 return readBack(ex, db.bankTxns(),
                                 BankTxnsChanges::insert(b.bankImport, b.otherAccount, b.day(), -500, "fp"));
             },
             QString("BankTxn(id: 0, importId: %1, accountId: %2, date: day, narration: , reference: , amount: -500, "
                     "balance: null, status: pending, partyId: null, accountHeadId: null, voucherId: null, "
                     "fingerprint: fp, createdAt: now)")
                 .arg(b.bankImport)
                 .arg(b.otherAccount)},
            {"bank_rules", [&] { return readBack(ex, db.bankRules(), BankRulesChanges::insert("RENT")); },
             "BankRule(id: 0, pattern: RENT, direction: both, partyId: null, accountHeadId: null, autoPost: false, "
             "priority: 100, active: true, createdAt: now)"},
            {"audit_logs",
             [&] { return readBack(ex, db.auditLogs(), AuditLogsChanges::insert(b.voucher, "edit", "typo")); },
             QString("AuditLog(id: 0, voucherId: %1, action: edit, userId: null, userName: , reason: typo, "
                     "changes: {}, createdAt: now)")
                 .arg(b.voucher)},
            {"bom_lines", [&] { return readBack(ex, db.bomLines(), BomLinesChanges::insert(b.bom, b.otherItem, 3)); },
             QString("BomLine(id: 0, bomId: %1, itemId: %2, qty: 3)").arg(b.bom).arg(b.otherItem)},
            {"bom_outputs",
             [&] { return readBack(ex, db.bomOutputs(), BomOutputsChanges::insert(b.bom, b.otherItem, 3)); },
             QString("BomOutput(id: 0, bomId: %1, itemId: %2, qty: 3)").arg(b.bom).arg(b.otherItem)},
            {"production_lines",
             [&] {
                 // Without a variant the line is for the item alone, and the unit cost is 0 until
                 // one is given.
                 return readBack(ex, db.productionLines(),
                                 ProductionLinesChanges::insert(b.voucher, b.otherItem, "input", 5));
             },
             QString("ProductionLine(id: 0, voucherId: %1, itemId: %2, role: input, qty: 5, unitCost: 0, itemVariantId: null)")
                 .arg(b.voucher)
                 .arg(b.otherItem)},
            {"job_work_challans",
             [&] {
                 // A challan starts as "open", where a voucher starts as "active".
                 return readBack(ex, db.jobWorkChallans(),
                                 JobWorkChallansChanges::insert("received", b.otherParty, 2, b.day()));
             },
             QString("JobWorkChallan(id: 0, direction: received, partyId: %1, number: 2, docNo: null, date: day, "
                     "purpose: null, expectedReturnDate: null, status: open, cancelledAt: null, cancelReason: null, "
                     "notes: null, createdAt: now)")
                 .arg(b.otherParty)},
            {"job_work_challan_lines",
             [&] {
                 // The unit falls back to PCS, the same default as an item's own unit.
                 return readBack(ex, db.jobWorkChallanLines(),
                                 JobWorkChallanLinesChanges::insert(b.challan, b.otherItem, 6));
             },
             QString("JobWorkChallanLine(id: 0, challanId: %1, itemId: %2, description: null, qty: 6, unit: PCS, "
                     "rate: 0)")
                 .arg(b.challan)
                 .arg(b.otherItem)},
            {"job_work_returns",
             [&] { return readBack(ex, db.jobWorkReturns(), JobWorkReturnsChanges::insert(b.challan, b.day())); },
             QString("JobWorkReturn(id: 0, challanId: %1, date: day, notes: null, createdAt: now)").arg(b.challan)},
            {"job_work_return_lines",
             [&] {
                 // The line has two parents, the return it belongs to and the challan line it
                 // answers. The scrap quantity is separate from the returned one and starts at 0.
                 return readBack(ex, db.jobWorkReturnLines(),
                                 JobWorkReturnLinesChanges::insert(b.jobReturn, b.challanLine, 2));
             },
             QString("JobWorkReturnLine(id: 0, returnId: %1, challanLineId: %2, qtyReturned: 2, scrapQty: 0, "
                     "notes: null)")
                 .arg(b.jobReturn)
                 .arg(b.challanLine)},
            {"item_colors",
             [&] { return readBack(ex, db.itemColors(), ItemColorsChanges::insert(b.otherItem, "Green")); },
             QString("ItemColour(id: 0, itemId: %1, name: Green, sortOrder: 0)").arg(b.otherItem)},
            {"item_sizes", [&] { return readBack(ex, db.itemSizes(), ItemSizesChanges::insert(b.otherItem, "XL")); },
             QString("ItemSize(id: 0, itemId: %1, name: XL, sortOrder: 0)").arg(b.otherItem)},
            {"voucher_payments",
             [&] {
                 // The sort order defaults to 0 here, as for item colours and sizes, but to 100
                 // for units and account groups.
                 return readBack(ex, db.voucherPayments(),
                                 VoucherPaymentsChanges::insert(b.voucher, b.otherAccount, 60));
             },
             QString("VoucherPaymentLine(id: 0, voucherId: %1, accountId: %2, amount: 60, sortOrder: 0)")
                 .arg(b.voucher)
                 .arg(b.otherAccount)},
            {"voucher_credit_adjustments",
             [&] {
                 // The sale comes first and the return second; the expected text would show them
                 // swapped.
                 return readBack(ex, db.voucherCreditAdjustments(),
                                 VoucherCreditAdjustmentsChanges::insert(b.voucher, salesReturn, 10));
             },
             QString("VoucherCreditAdjustment(id: 0, saleVoucherId: %1, returnVoucherId: %2, amount: 10, "
                     "createdAt: now)")
                 .arg(b.voucher)
                 .arg(salesReturn)},
        };
        // The 28 cases and app_settings make 29, so a table added to the schema fails here until
        // it has a case.
        EXPECT_EQ(cases.size() + 1, db.allSchemaEntities().size()); // every table but app_settings
        for (const auto &c : cases)
            EXPECT_EQ(c.read().toStdString(), c.expected.toStdString()) << c.table;
    });
}

// The listed rules are first matched against the schema in both directions, then tried at four
// lengths each, for insert and for update. For items.name, 1 and 120 characters pass while 0 and
// 121 are refused.
TEST(TableRules, TextLengthsPassAtTheirBoundsAndFailOnePast)
{
    // The base values keep to their own rules, such as "abc" for a username of at least 3. They
    // are validated and not stored, so the item id of 1 need not exist. For parties.gstin both
    // bounds are 15, so exactly 15 characters pass, and 14 and 16 fail.
    const std::vector<LengthCase> cases = {
        lengthCase<PartiesTable>("parties.name", &PartiesChanges::name, PartiesChanges::insert("x"), 1, 120),
        lengthCase<PartiesTable>("parties.gstin", &PartiesChanges::gstin, PartiesChanges::insert("x"), 15, 15),
        lengthCase<ItemsTable>("items.name", &ItemsChanges::name, ItemsChanges::insert("x"), 1, 120),
        lengthCase<UsersTable>("users.username", &UsersChanges::username, UsersChanges::insert("abc", "A", "h"), 3,
                               40),
        lengthCase<UsersTable>("users.display_name", &UsersChanges::displayName,
                               UsersChanges::insert("abc", "A", "h"), 1, 60),
        lengthCase<AccountGroupsTable>("account_groups.name", &AccountGroupsChanges::name,
                                       AccountGroupsChanges::insert("x", "asset"), 1, 80),
        lengthCase<AccountsTable>("accounts.code", &AccountsChanges::code,
                                  AccountsChanges::insert("1", "x", "asset"), 1, 12),
        lengthCase<AccountsTable>("accounts.name", &AccountsChanges::name,
                                  AccountsChanges::insert("1", "x", "asset"), 1, 80),
        lengthCase<BillOfMaterialsTable>("bill_of_materials.name", &BillOfMaterialsChanges::name,
                                         BillOfMaterialsChanges::insert("x", 1), 1, 120),
        lengthCase<UnitsTable>("units.code", &UnitsChanges::code, UnitsChanges::insert("X", "x"), 1, 10),
        lengthCase<UnitsTable>("units.name", &UnitsChanges::name, UnitsChanges::insert("X", "x"), 1, 40),
        lengthCase<BankRulesTable>("bank_rules.pattern", &BankRulesChanges::pattern, BankRulesChanges::insert("xx"),
                                   2, 120),
        lengthCase<ItemColorsTable>("item_colors.name", &ItemColorsChanges::name, ItemColorsChanges::insert(1, "x"),
                                    1, 60),
        lengthCase<ItemSizesTable>("item_sizes.name", &ItemSizesChanges::name, ItemSizesChanges::insert(1, "x"), 1,
                                   30),
    };

    // No other text column carries a length rule.
    TempDatabase t;
    // Keyed by table and column, so the order of the cases does not matter.
    std::map<std::string, std::pair<int, int>> rules, expectedRules;
    // Collects each length rule that the schema declares; columns without one are passed over.
    for (const sql::TableInfo *table : t.db().allSchemaEntities())
        for (const auto &column : table->columns())
            if (column.length)
                rules[table->actualTableName() + "." + column.name] = {column.length->min, column.length->max};
    for (const auto &c : cases)
        expectedRules[c.column] = {c.min, c.max};
    // Fails for a rule missing from the list as well as for a listed rule that the schema no
    // longer has or gives other bounds.
    EXPECT_EQ(rules, expectedRules);

    using Failures = std::vector<sql::ValidationFailure>;
    for (const auto &c : cases) {
        // The field and the full message are both compared, and the list must hold this one
        // failure and no other.
        const Failures tooShort = {{c.field, "Must at least be " + std::to_string(c.min) + " characters long."}};
        const Failures tooLong = {{c.field, "Must at most be " + std::to_string(c.max) + " characters long."}};
        // The two modes validate different change sets, a filled one for an insert and a single
        // field for an update, and the bounds must be the same in both.
        for (bool inserting : {true, false}) {
            const std::string what = c.column + (inserting ? " on insert" : " on update");
            EXPECT_EQ(c.validate(QString(c.min, 'a'), inserting), Failures{}) << what;
            EXPECT_EQ(c.validate(QString(c.max, 'a'), inserting), Failures{}) << what;
            // Where the minimum is 1 this is an empty text, so an empty name is refused as too
            // short, not taken as missing.
            EXPECT_EQ(c.validate(QString(c.min - 1, 'a'), inserting), tooShort) << what;
            EXPECT_EQ(c.validate(QString(c.max + 1, 'a'), inserting), tooLong) << what;
        }
    }
}

// A refused value is quoted by its first 60 characters only (a character outside the basic plane is never
// cut in half), so a pasted book is not copied into the error three times over.
TEST(TableRules, ARefusedValueIsQuotedByItsFirstSixtyCharacters)
{
    TempDatabase t;
    // One character that a QString holds as two units, which is what makes a cut in its middle
    // possible.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Both names are over the limit of 120. In the second one the two units of the emoji are the
    // 60th and 61st, so a plain cut after 60 would keep only its first half.
    for (const QString &name : {QString(100000, 'n'), QString(59, 'n') + emoji + QString(200, 'n')}) {
        try {
            // The refusal is thrown inside the callback and has to come out through sync to reach
            // the catch below.
            t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert(name)); });
            ADD_FAILURE() << "a name of " << name.size() << " characters was stored";
        } catch (const sql::InvalidDataError &error) {
            const QString text = QString::fromUtf8(error.what());
            // The first name alone has 100000 characters, so a text this short cannot hold it even
            // once.
            EXPECT_LT(text.size(), 2000);
            // For the plain name the quote has 60 letters before its closing mark. For the one
            // with the emoji it has 59, because the whole character is dropped when only half of
            // it would fit.
            EXPECT_TRUE(text.contains(name.left(59) + (name.at(59) == 'n' ? QString("n") : QString()) +
                                      QChar(0x2026)))
                << text.toStdString();
        }
    }
    // The database was opened without sample rows, so an empty table shows that neither name was
    // stored.
    EXPECT_EQ(t.sync([](sql::Executor &ex) { return ex.select("SELECT id FROM parties").size(); }), 0u);
}

TEST(TableRules, UniqueKeysRefuseAClashAndKeepTheStoredRow)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const SampleBooks b = SampleBooks::write(db, ex);

        // The second account has another name and type, so the code alone makes the clash.
        expectClashRefused(ex, db.accounts(), AccountsChanges::insert("4000", "Sales", "income"),
                           AccountsChanges::insert("4000", "Other Sales", "expense"));
        // The seeding insert does nothing on the clash instead of failing.
        EXPECT_FALSE(db.accounts().insertOrNothing(ex, AccountsChanges::insert("4000", "Seeded", "income")));
        // The row is still the first one, so the skipped insert has not overwritten its name.
        EXPECT_EQ(db.accounts().selectOne(ex, "WHERE code = '4000'")->name, "Sales");

        expectClashRefused(ex, db.units(), UnitsChanges::insert("PCS", "Pieces"),
                           UnitsChanges::insert("PCS", "Pcs"));
        db.units().insert(ex, UnitsChanges::insert("pcs", "pieces")); // codes compare with their letter case

        // The display name and the password hash differ; the username alone must be unique.
        expectClashRefused(ex, db.users(), UsersChanges::insert("ravi", "Ravi", "a"),
                           UsersChanges::insert("ravi", "Ravi K", "b"));

        // Colour and size are both set, because the key can only refuse a repeat when none of its
        // columns is NULL.
        auto variant = ItemVariantsChanges::insert(b.otherItem);
        variant.color = QString("Red");
        variant.size = QString("M");
        auto sameVariant = variant;
        // The opening stock is not part of the key, so a different figure does not make this
        // another variant.
        sameVariant.openingStock = 5.0;
        expectClashRefused(ex, db.itemVariants(), variant, sameVariant);
        // NULL never equals NULL in a unique key: two size-only variants of one size are both stored.
        auto sizeOnly = ItemVariantsChanges::insert(b.otherItem);
        sizeOnly.color = std::nullopt;
        sizeOnly.size = QString("L");
        // Both inserts have to succeed, since an error thrown by either would fail the test.
        db.itemVariants().insert(ex, sizeOnly);
        db.itemVariants().insert(ex, sizeOnly);

        const int64_t returnA = db.vouchers().insert(ex, VouchersChanges::insert("sales_return", 1, b.day(), 10));
        const int64_t returnB = db.vouchers().insert(ex, VouchersChanges::insert("sales_return", 2, b.day(), 20));
        // The second adjustment names another return and another amount, yet it is refused: the
        // sale alone is the key, so one sale takes one adjustment.
        expectClashRefused(ex, db.voucherCreditAdjustments(),
                           VoucherCreditAdjustmentsChanges::insert(b.voucher, returnA, 10),
                           VoucherCreditAdjustmentsChanges::insert(b.voucher, returnB, 20));
        // A return may still be spread over several sales.
        const int64_t otherSale = db.vouchers().insert(ex, VouchersChanges::insert("sale", 2, b.day(), 50));
        // The return already used for 10 on the first sale is accepted again for 5 on this one.
        db.voucherCreditAdjustments().insert(ex, VoucherCreditAdjustmentsChanges::insert(otherSale, returnA, 5));
    });
}

// An absent field leaves the stored value alone, while a present NULL overwrites it. Writing an
// earlier copy of a row back therefore restores it fully only if toChanges gives its nulls as
// present, which is tried on text, number and reference columns.
TEST(TableRules, ToChangesCarriesNullsThatClearAStoredRow)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // An account without group, key or bank details, then given them by another write.
        const int64_t id = db.accounts().insert(ex, AccountsChanges::insert("1020", "Petty Cash", "asset"));
        const Account plain = *db.accounts().byId(ex, id);
        const AccountsChanges changes = plain.toChanges();
        // The text form marks a field that is not set as "absent", so one search covers all the
        // fields of the change set.
        EXPECT_EQ(changes.toString().find("absent"), std::string::npos) << changes.toString();
        // The two checks belong together: the field is set, and what it is set to is null.
        EXPECT_TRUE(changes.ifscCode.present());
        EXPECT_EQ(changes.ifscCode.value(), std::nullopt);

        // The group is stored first, so that the account's groupId has a row to refer to.
        const int64_t group = db.accountGroups().insert(ex, AccountGroupsChanges::insert("Cash", "asset"));
        AccountsChanges details;
        details.groupName = QString("Cash");
        details.groupId = group;
        details.systemKey = QString("cash");
        details.bankName = QString("SBI");
        details.bankAccountNo = QString("123");
        details.ifscCode = QString("SBIN0000001");
        db.accounts().updateById(ex, details, id);
        // Writes back the state from before the details. If nulls were left out of the change set,
        // the bank name and the other details would stay and the comparison below would fail.
        db.accounts().updateById(ex, changes, id);
        EXPECT_EQ(*db.accounts().byId(ex, id), plain);

        // The same change set inserts NULLs (a new id and code aside).
        AccountsChanges copy = changes;
        // The change set carries the old row's id and code too. The id is made absent so that the
        // database gives a new one, and the code is changed because it must be unique.
        copy.id = sql::Value<int64_t>::absent();
        copy.code = QString("1021");
        const Account inserted = *db.accounts().byId(ex, db.accounts().insert(ex, copy));
        EXPECT_EQ(inserted.groupId, std::nullopt);
        EXPECT_EQ(inserted.bankName, std::nullopt);

        const int64_t item = db.items().insert(ex, ItemsChanges::insert("Soap"));
        // Read before the MRP is set, so its change set carries the null that has to clear the 99
        // again.
        const Item noMrp = *db.items().byId(ex, item);
        ItemsChanges withMrp;
        withMrp.mrp = 99.0;
        db.items().updateById(ex, withMrp, item);
        db.items().updateById(ex, noMrp.toChanges(), item);
        EXPECT_EQ(db.items().byId(ex, item)->mrp, std::nullopt);

        const int64_t child = db.accountGroups().insert(ex, AccountGroupsChanges::insert("Petty", "asset"));
        // Copied while the group has no parent. Writing it back must take the group out from under
        // "Cash" and make it a root again.
        const AccountGroup asRoot = *db.accountGroups().byId(ex, child);
        AccountGroupsChanges under;
        under.parentId = group;
        db.accountGroups().updateById(ex, under, child);
        db.accountGroups().updateById(ex, asRoot.toChanges(), child);
        EXPECT_EQ(db.accountGroups().byId(ex, child)->parentId, std::nullopt);
    });
}

// Works on a plain row in memory, with no database. Each result is compared as a whole row, so a
// field changed by mistake is noticed as well as one that was not replaced.
TEST(TableRules, CopyWithReplacesOnlyTheGivenFields)
{
    AppUser user;
    user.id = 4;
    user.username = "ravi";
    user.displayName = "Ravi";
    user.passwordHash = "old";
    user.role = "owner";
    user.active = true;
    // Fixed moments instead of the current time keep the rows the same on each run.
    user.createdAt = QDateTime::fromSecsSinceEpoch(1700000000);
    user.lastLoginAt = QDateTime::fromSecsSinceEpoch(1700000100);

    UsersChanges changes;
    changes.passwordHash = QString("new");
    AppUser expected = user;
    expected.passwordHash = "new";
    EXPECT_EQ(user.copyWith(changes), expected);
    // A change set with nothing present gives back an equal row.
    EXPECT_EQ(user.copyWith(UsersChanges{}), user);

    changes.lastLoginAt = std::nullopt; // a present NULL clears the field
    expected.lastLoginAt = std::nullopt;
    // The change set still holds the new password hash, so both changes are expected together.
    EXPECT_EQ(user.copyWith(changes), expected);
}

} // namespace table_rules_test
