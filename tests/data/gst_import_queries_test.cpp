/*
 * Checks that rows of a GST return become posted sale or purchase vouchers, and that importing the
 * same rows again adds nothing. Rows are built by hand or read by the workbook parser, imported
 * through the fixture, and the returned summary is then compared with what the voucher, party and
 * journal tables hold. The tests also cover amounts past the limit, differences between invoice
 * value and tax, failures of single invoices, an import that stops part-way and two connections
 * importing at once. Accounting is set up in each database before anything is imported.
 */
#include "data/database/gst/gst_import_queries_worker.h"

#include "core/format/money.h"
#include "core/import/import_limits.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/sql_value.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <thread>

namespace gst_import_queries_test {

using namespace gstimport;
using testsupport::TempDatabase;

namespace {

// An invoice value of 0 means none was given, and the total is then taxable value plus tax: 1000
// with 90 and 90 gives 1180. Rows whose tax amounts are all left at 0 behave like a sheet without
// tax columns, where a gap to the invoice value becomes round-off.
GstInvoiceRow _row(const QString &gstin, const QString &number, double value, double taxable, double cgst = 0,
                   double sgst = 0, double igst = 0, const QString &name = "Acme Traders")
{
    return GstInvoiceRow{name, gstin, number, QDate(2024, 3, 15), value, taxable, cgst, sgst, igst, 0, "B2B"};
}

// The first two digits of a GSTIN are the state code, so these two parties lie in states 27 and
// 29. The first test uses that to find one of them by state_code.
const QString kAcme = "27AAPFU0939F1ZV";
const QString kZen = "29ABCDE1234F1ZW";

class GstImport : public testing::Test
{
protected:
    void SetUp() override
    {
        t.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, t.db()); });
    }
    // The summary compared throughout lists posted, duplicates, failed and the failure messages,
    // in that order.
    GstImportSummary import(const QList<GstInvoiceRow> &rows, GstReturnKind kind = GstReturnKind::sales)
    {
        return t.sync([&](sql::Executor &ex) { return importGstReturnRows(ex, t.db(), rows, std::nullopt, kind); });
    }
    // The statement must yield an integer as its single value, since std::get throws for any other
    // type. Values go in through args and are bound to the question marks.
    int64_t count(const std::string &sql, const sql::SqlArgs &args = {})
    {
        return t.sync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql, args)); });
    }
    std::vector<Voucher> vouchers()
    {
        return t.sync([&](sql::Executor &ex) { return t.db().vouchers().select(ex, "ORDER BY id"); });
    }
    int64_t party(const QString &name, const QString &gstin, const QString &type)
    {
        return t.sync([&](sql::Executor &ex) {
            PartiesChanges c;
            c.gstin = std::optional<QString>(gstin);
            c.type = type;
            return t.db().parties().insert(ex, PartiesChanges::insert(name, c));
        });
    }
    TempDatabase t;
};

TEST_F(GstImport, SalesAreWrittenPostedAndASecondImportAddsNothing)
{
    // The first row has tax but no invoice value, the second an invoice value but no tax, so both
    // ways of reaching a total of 1180 are covered.
    const QList<GstInvoiceRow> rows{_row(kAcme, "INV-1", 0, 1000, 90, 90), _row(kZen, "INV-2", 1180, 1000)};
    const auto first = import(rows);
    EXPECT_EQ(first.posted, 2);
    EXPECT_EQ(first.duplicates, 0);
    const auto v = vouchers();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].type, "sale");
    EXPECT_EQ(v[0].number, 1);
    EXPECT_EQ(v[1].number, 2);
    EXPECT_EQ(v[0].docNo, QString("INV-1"));
    EXPECT_DOUBLE_EQ(v[0].total, 1180);
    EXPECT_DOUBLE_EQ(v[0].taxAmount, 180);
    EXPECT_DOUBLE_EQ(v[0].roundOff, 0);
    EXPECT_DOUBLE_EQ(v[1].total, 1180);
    EXPECT_DOUBLE_EQ(v[1].taxAmount, 0);
    EXPECT_DOUBLE_EQ(v[1].roundOff, 180) << "no tax columns: the difference lands in the round-off";
    EXPECT_EQ(v[0].notes, QString("Imported from GSTR-1 (B2B) \u2014 no item/quantity detail in the source file."));
    // One journal entry per voucher; entries without a voucher are left out of the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id IS NOT NULL"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE type = 'customer' AND state_code = '27'"), 1);

    const auto second = import(rows);
    EXPECT_EQ(second, (GstImportSummary{0, 2, 0, {}}));
    EXPECT_EQ(vouchers().size(), 2u);
}

TEST_F(GstImport, PurchasesWidenACustomerAndMatchOnlyTheSupplierInvoiceNumber)
{
    const int64_t acme = party("Acme", kAcme, "customer");
    t.sync([&](sql::Executor &ex) {
        // A sale of the same party with the same document number does not make the purchase a duplicate.
        VouchersChanges v;
        v.partyId = acme;
        v.docNo = QString("P-9");
        t.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, QDateTime(QDate(2024, 3, 1), QTime()), 10, v));
    });
    // The existing party is a customer, so buying from it must turn its type into "both" and not
    // create a second party with the same GSTIN.
    const auto out = import({_row(kAcme, "P-9", 500, 500)}, GstReturnKind::purchases);
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE type = 'both'"), 1);
    const Voucher purchase = vouchers().back();
    EXPECT_EQ(purchase.type, "purchase");
    // A purchase keeps the number from the sheet as the supplier's invoice number and leaves docNo
    // empty, so the duplicate test for purchases has to look at a different column from the one
    // for sales.
    EXPECT_EQ(purchase.supplierInvoiceNo, QString("P-9"));
    EXPECT_FALSE(purchase.docNo);
    EXPECT_EQ(purchase.supplierInvoiceDate->date(), QDate(2024, 3, 15));
    EXPECT_EQ(purchase.partyId, acme);

    // A sale without a document number never makes a row a duplicate; only doc_no is compared.
    t.sync([&](sql::Executor &ex) {
        VouchersChanges v;
        v.partyId = acme;
        t.db().vouchers().insert(ex, VouchersChanges::insert("sale", 7, QDateTime(QDate(2024, 3, 1), QTime()), 10, v));
    });
    // The stored sale has 7 as its voucher number only, so an invoice called "7" is still new.
    EXPECT_EQ(import({_row(kAcme, "7", 10, 10)}).posted, 1);
}

TEST_F(GstImport, ALowerCaseStoredGstinIsAnotherParty)
{
    party("Old Acme", kAcme.toLower(), "customer");
    import({_row(kAcme, "INV-1", 100, 100)});
    // The GSTIN is compared with its case, so the lower-case one does not match and the import
    // adds a second party.
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties"), 2);
}

TEST_F(GstImport, OneInvoiceOverTwoRatesIsOneVoucherWithBothRates)
{
    // "INV-5" and "inv-5 " count as one invoice because case and outer spaces are ignored. The
    // rows are added up: 1000 + 2000 taxable and 25 + 25 + 180 + 180 = 410 tax give a total of
    // 3410.
    const auto out = import({_row(kAcme, "INV-5", 0, 1000, 25, 25), _row(kAcme, "inv-5 ", 0, 2000, 180, 180)});
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(out.duplicates, 0);
    const Voucher v = vouchers().front();
    EXPECT_DOUBLE_EQ(v.subtotal, 3000);
    EXPECT_DOUBLE_EQ(v.taxAmount, 410);
    EXPECT_DOUBLE_EQ(v.total, 3410);
    EXPECT_DOUBLE_EQ(v.roundOff, 0);
}

TEST_F(GstImport, InvoiceNumbersAreMatchedAsText)
{
    // The quotes would end a string literal if the number were joined into the SQL text, so this
    // only works when it is passed as a bound value.
    const QString tricky = "X' OR '1'='1";
    EXPECT_EQ(import({_row(kAcme, tricky, 10, 10)}).posted, 1);
    // The first row differs from the stored number in case alone and is the one duplicate; the
    // second is new and is stored as plain text, giving one posted and one duplicate.
    EXPECT_EQ(import({_row(kAcme, "x' or '1'='1", 10, 10), _row(kAcme, "Y'); DROP TABLE vouchers; --", 5, 5)}),
              (GstImportSummary{1, 1, 0, {}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 2);
    // Must agree with SQLite's own trim and lower, which remove only spaces and change only ASCII
    // letters. The accented capital therefore stays, and the tab at the end also protects the
    // space in front of it.
    EXPECT_EQ(_sqliteTrimLower("  \u00C9Ab \t"), QString("\u00C9ab \t"));
}

TEST_F(GstImport, AnAmountPastTheLimitFailsBeforeAnythingOfItIsWritten)
{
    const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
    struct Case
    {
        const char *what;
        QList<GstInvoiceRow> rows;
        QString failure; // empty: posted
    };
    // 1e400 is beyond what a double can hold, so such a cell is carried as a message in
    // amountProblem while the amounts stay 0. The importer has to report that message and not post
    // an invoice of zero.
    GstInvoiceRow readTooLarge = _row(kZen, "INV-R", 0, 0);
    readTooLarge.amountProblem = "Amount too large: 1e400" + limit;
    // The limit itself is allowed: 9,999,999,000 + 500 + 500 is exactly 10,000,000,000 and is
    // posted, while one paisa more is refused. The two rows of INV-D are 6,000,000,000 each and
    // pass alone, so the check has to be made on the invoice's sum of 12,000,000,000.
    const Case cases[] = {
        {"a total at the limit", {_row(kZen, "INV-A", 0, 9'999'999'000, 500, 500)}, {}},
        {"a taxable value a paisa past it",
         {_row(kZen, "INV-B", 0, 10'000'000'000.01)},
         QString::fromUtf8("INV-B (Acme Traders): Amount too large: ₹10,00,00,00,000.01") + limit},
        {"an invoice value far past it",
         {_row(kZen, "INV-C", 1.18e15, 1000)},
         QString::fromUtf8("INV-C (Acme Traders): Amount too large: ₹1,18,00,00,00,00,00,000.00") + limit},
        {"two rates each within it, together past it",
         {_row(kZen, "INV-D", 0, 6e9), _row(kZen, "INV-D", 0, 6e9)},
         QString::fromUtf8("INV-D (Acme Traders): Amount too large: ₹12,00,00,00,000.00") + limit},
        {"a cell the parser found past it", {readTooLarge}, "INV-R (Acme Traders): " + readTooLarge.amountProblem},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one database, so each compares with the count just before it.
        const int64_t vouchersBefore = count("SELECT COUNT(*) FROM vouchers");
        const GstImportSummary out = import(c.rows);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(out, (GstImportSummary{1, 0, 0, {}}));
            EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), vouchersBefore + 1);
            continue;
        }
        EXPECT_EQ(out, (GstImportSummary{0, 0, 1, {c.failure}}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), vouchersBefore);
    }
    // The refused invoices made no party: the only one is the posted invoice's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE total > ?", {10'000'000'000.0}), 0);
}

TEST_F(GstImport, WithTaxColumnsTheInvoiceValueMustBeTaxableValuePlusTaxWithinARupee)
{
    // One sheet per case, read by the parser: the state tax column under each of the portal's headings, and a
    // sheet without tax columns, where the gap is the round-off.
    struct Case
    {
        // Besides choosing the heading, this decides whether the sheet has any tax columns at all,
        // and so which rule applies to the gap between the amounts.
        const char *stateTax; // the state tax column's heading; nullptr: the sheet has no tax columns
        const char *value;
        const char *taxable;
        const char *tax; // in the CGST and the state tax column each
        double roundOff; // of the voucher posted
        const char *failure; // nullptr: posted
    };
    // With 100 taxable and 9 in each tax column the expected value is 118. So 118.90 gives a
    // round-off of 0.90 and 117 gives -1, the edge that is still accepted, while 119.01 is 1.01
    // away and is refused. Without tax columns the whole gap of 180 is taken as round-off.
    const Case cases[] = {
        {"SGST", "118", "100", "9", 0, nullptr},
        {"State/UT Tax (\u20B9)", "118.90", "100", "9", 0.90, nullptr},
        {"State Tax", "117", "100", "9", -1, nullptr},
        {"STATE TAX (\u20B9)", "1,18,000", "100", "9", 0,
         "Invoice value \u20B91,18,000.00 does not match taxable value plus tax \u20B9118.00 (a difference of up to "
         "\u20B91 is taken as round-off)."},
        {"sgst/utgst", "119.01", "100", "9", 0,
         "Invoice value \u20B9119.01 does not match taxable value plus tax \u20B9118.00 (a difference of up to \u20B91 "
         "is taken as round-off)."},
        {"SGST/UTGST(\u20B9)", "", "100", "9", 0, nullptr}, // no invoice value: taxable value plus tax
        {nullptr, "1180", "1000", "", 180, nullptr},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stateTax ? c.stateTax : "no tax columns");
        // A new number for each case keeps a later one from being counted as a duplicate of an
        // earlier one in the same database.
        const QString invoice = QStringLiteral("T-%1").arg(++number);
        QStringList header{"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date",
                           "Invoice Value", "Taxable Value"};
        QStringList row{kAcme, "Acme Traders", invoice, "15/03/2024", QString::fromUtf8(c.value), c.taxable};
        // Heading and cell are added together, because the parser matches values to headings by
        // position.
        if (c.stateTax) {
            header << "Central Tax (\u20B9)" << QString::fromUtf8(c.stateTax);
            row << c.tax << c.tax;
        }
        const GstParseResult parsed = parseGstReturnWorkbook({TableSheet{"b2b", {header, row}}});
        ASSERT_EQ(parsed.rows.size(), 1);
        // Shows that the heading was recognised; an unknown one would leave the state tax at 0 and
        // falsify the comparison that follows.
        EXPECT_DOUBLE_EQ(parsed.rows[0].sgst, c.stateTax ? 9 : 0);
        const int64_t before = count("SELECT COUNT(*) FROM vouchers");
        const GstImportSummary out = import(parsed.rows);
        if (c.failure) {
            EXPECT_EQ(out, (GstImportSummary{0, 0, 1, {invoice + " (Acme Traders): " + QString::fromUtf8(c.failure)}}));
            EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), before);
            continue;
        }
        EXPECT_EQ(out, (GstImportSummary{1, 0, 0, {}}));
        const Voucher v = vouchers().back();
        EXPECT_EQ(v.docNo, invoice);
        EXPECT_DOUBLE_EQ(v.roundOff, c.roundOff);
        // For the second case this is 100 + 18 + 0.90 = 118.90, so the voucher's total agrees with
        // its own parts.
        EXPECT_DOUBLE_EQ(v.total, r2(v.subtotal + v.taxAmount + v.roundOff));
    }
}

TEST_F(GstImport, NotesAndNewPartiesNamesAreCutToTheirLengths)
{
    GstInvoiceRow row = _row(kZen, "INV-1", 100, 100, 0, 0, 0, QString(500, u'n'));
    // The sheet name ends up in the voucher's notes, so an overlong one is what pushes the notes
    // past their limit.
    row.sheetName = QString(5000, u's');
    EXPECT_EQ(import({row}).posted, 1);
    const std::vector<Voucher> written = vouchers();
    ASSERT_EQ(written.size(), 1);
    ASSERT_TRUE(written[0].notes);
    EXPECT_EQ(written[0].notes->size(), kMaxImportedNotes);
    EXPECT_TRUE(written[0].notes->endsWith(QChar(0x2026)));
    const auto name =
        t.sync([&](sql::Executor &ex) { return std::get<QString>(ex.scalar("SELECT name FROM parties")); });
    // The ellipsis counts towards the length: one character fewer of the name is kept, and the
    // result is exactly as long as the limit allows.
    EXPECT_EQ(name, QString(kMaxImportedName - 1, u'n') + QChar(0x2026));
}

TEST_F(GstImport, AFailingRowIsReportedAndTheOthersGoOn)
{
    // The bad row comes first, so the posted second row proves that the import carried on after
    // the failure.
    const auto out = import({_row("BAD", "INV-1", 10, 10, 0, 0, 0, "Short Gstin"), _row(kZen, "INV-2", 10, 10)});
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(out.failed, 1);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].startsWith("INV-1 (Short Gstin): ")) << out.failures[0].toStdString();
    // The message is meant for the user and must not contain internal type names such as
    // PartiesChanges.
    EXPECT_FALSE(out.failures[0].contains("Changes"));
}

// The posting shares the invoice's transaction; a posting that fails is undone alone: the voucher stays saved,
// the invoice is reported as failed, the others are posted, and a second import finds it already in the book.
TEST_F(GstImport, AFailedPostingKeepsTheVoucherAndTheOthersGoOn)
{
    t.sync([](sql::Executor &ex) {
        // A temporary trigger exists only on the connection that created it and leaves the stored
        // schema alone. It looks up the document number through voucher_id, so it fires only if
        // the voucher row is already written. ABORT undoes the failing statement but leaves the
        // transaction open, which lets the voucher survive.
        ex.execute("CREATE TEMP TRIGGER refuse_posting BEFORE INSERT ON main.journal_entries "
                   "WHEN (SELECT doc_no FROM vouchers WHERE id = NEW.voucher_id) = 'INV-2' "
                   "BEGIN SELECT RAISE(ABORT, 'posting refused'); END");
    });
    const QList<GstInvoiceRow> rows = {_row(kAcme, "INV-1", 118, 100, 9, 9), _row(kAcme, "INV-2", 118, 100, 9, 9),
                                       _row(kZen, "INV-3", 118, 100, 9, 9)};
    const GstImportSummary out = import(rows);
    EXPECT_EQ(out.posted, 2);
    EXPECT_EQ(out.failed, 1);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].startsWith("INV-2 (Acme Traders): ")) << out.failures[0].toStdString();
    EXPECT_TRUE(out.failures[0].contains("posting refused")) << out.failures[0].toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id IS NOT NULL"), 2);
    // Confirms that the two entries counted above belong to the other invoices and that nothing of
    // the refused posting remains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries je JOIN vouchers v ON v.id = je.voucher_id "
                    "WHERE v.doc_no = 'INV-2'"),
              0);
    EXPECT_EQ(import(rows), (GstImportSummary{0, 3, 0, {}}));
}

// An import that dies part-way keeps what it finished, each invoice being its own transaction; importing the
// same file again adds exactly the invoices that were missing, each once, numbered on from the kept ones.
TEST_F(GstImport, AnImportThatDiesPartWayIsCompletedByImportingAgain)
{
    QList<GstInvoiceRow> rows;
    for (int i = 1; i <= 6; ++i)
        rows << _row(i % 2 ? kAcme : kZen, QString("INV-%1").arg(i), 118, 100, 9, 9);
    for (int diesAfter = 1; diesAfter < 6; ++diesAfter) {
        SCOPED_TRACE(diesAfter);
        // Each stopping point needs an empty database of its own, as the fixture's would still
        // hold the invoices of the previous round.
        TempDatabase fresh;
        fresh.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, fresh.db()); });
        EXPECT_THROW(fresh.sync([&](sql::Executor &ex) {
            // The callback receives the number of invoices handled so far, and throwing from it
            // ends the whole import instead of being reported as one failed invoice.
            return importGstReturnRows(ex, fresh.db(), rows, std::nullopt, GstReturnKind::sales, [&](int handled) {
                if (handled == diesAfter)
                    throw std::runtime_error("killed");
            });
        }),
                     std::runtime_error);
        const auto kept = fresh.sync([&](sql::Executor &ex) { return fresh.db().vouchers().select(ex, "ORDER BY id"); });
        // The count equals the number handed to the callback, so an invoice is already kept by the
        // time it is reported.
        ASSERT_EQ(int(kept.size()), diesAfter);

        const GstImportSummary again = fresh.sync([&](sql::Executor &ex) {
            return importGstReturnRows(ex, fresh.db(), rows, std::nullopt, GstReturnKind::sales);
        });
        // Stopping after 2, for example, leaves 2 duplicates and 4 newly posted invoices.
        EXPECT_EQ(again, (GstImportSummary{6 - diesAfter, diesAfter, 0, {}}));
        const auto all = fresh.sync([&](sql::Executor &ex) {
            return ex.select("SELECT doc_no, number, (SELECT COUNT(*) FROM journal_entries je WHERE je.voucher_id = "
                             "v.id) AS entries FROM vouchers v ORDER BY id");
        });
        ASSERT_EQ(all.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(all[i].textValue("doc_no"), QString("INV-%1").arg(i + 1));
            // Numbers run from 1 to 6 without gaps or repeats, wherever the first import stopped.
            EXPECT_EQ(all[i].intValue("number"), i + 1);
            EXPECT_EQ(all[i].intValue("entries"), 1);
        }
    }
}

TEST_F(GstImport, TheDuplicateTestReadsThePartysRowsFromAnIndexAlone)
{
    for (const char *test : {gstimportsql::kSaleDuplicateTest, gstimportsql::kPurchaseDuplicateTest}) {
        const auto plan = t.sync([&](sql::Executor &ex) {
            QString text;
            // EXPLAIN QUERY PLAN describes how SQLite would run the statement without running it,
            // so the two bound values are mere placeholders.
            for (const sql::Row &row : ex.select(std::string("EXPLAIN QUERY PLAN ") + test, {int64_t(1), QString("x")}))
                text += row.textValue("detail") + "\n";
            return text;
        });
        // COVERING means that the index holds every column the test needs and the table itself is
        // not read. Only party and type narrow the search; the document number is compared within
        // that party's entries. The text includes the index name and its columns, so changing
        // either means changing this line.
        EXPECT_TRUE(plan.contains("COVERING INDEX aux_vouchers_party_documents (party_id=? AND type=?)"))
            << plan.toStdString();
        // SCAN would mean walking through a whole table or index, which gets slower as the book
        // grows.
        EXPECT_FALSE(plan.contains("SCAN")) << plan.toStdString();
    }
}

TEST_F(GstImport, TwoConnectionsImportingAtOncePostEachInvoiceOnce)
{
    QList<GstInvoiceRow> rows;
    for (int i = 0; i < 30; ++i)
        rows << _row(i % 2 ? kAcme : kZen, QString("INV-%1").arg(i), 118, 100, 9, 9);
    // A second connection to the same database file, so the two imports meet only through SQLite's
    // locking and not through shared objects.
    auto other = AppDatabase::open(t.path());
    std::thread second([&] {
        other->runSync([&](sql::Executor &ex) { importGstReturnRows(ex, *other, rows, std::nullopt, GstReturnKind::sales); });
    });
    import(rows);
    // Must come before close, because the thread still uses the other connection, and before the
    // counts, which need both imports finished.
    second.join();
    other->close();
    // Two complete imports would give 60 vouchers; 30 means each invoice was written by one side
    // and seen as a duplicate by the other.
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 30);
    // Distinct numbers show that the two connections never took the same next number.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT number) FROM vouchers"), 30);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties"), 2);
}

} // namespace

} // namespace gst_import_queries_test
