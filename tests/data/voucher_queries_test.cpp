/*
 * Checks the voucher queries against a real temporary database: duplicate checks, sales-return
 * credit, amounts due, edits, refused rows, cancelling and deleting. The VoucherStore fixture sets
 * up an item and two parties, and its voucher() helper saves and posts the vouchers most tests
 * start from. A test then calls a query through run() and reads the tables back to see what
 * changed. For failures, temporary triggers abort one chosen statement, and the test checks that
 * the rows from before still stand. Query plans are checked as well, so that lookups keep using
 * their indexes.
 */
#include "data/database/vouchers/voucher_queries_worker.h"

#include "core/files/attachment_store.h"
#include "core/vouchers/audit_changes.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/bank_imports_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace voucher_queries_test {

namespace {

using Json = nlohmann::ordered_json;

// One fixed time for most vouchers, so that expected rows can name the exact date, and "now" can
// be placed before or after it.
const QDateTime kDay(QDate(2025, 6, 1), QTime(10, 0));

// Gives each test a new database with one item, two parties and the ids of the cash and bank
// accounts. The ids are 0 until SetUp has run, so they are only of use in a test body.
class VoucherStore : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            // Comes first because the account lookups below and the posting in voucher() need the
            // books to be set up.
            ensureAccountingReady(ex, db());
            itemId = db().items().insert(ex, ItemsChanges::insert("Widget"));
            partyId = db().parties().insert(ex, PartiesChanges::insert("Asha Traders", {}));
            otherPartyId = db().parties().insert(ex, PartiesChanges::insert("Bala Stores", {}));
            cashId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
            bankId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'bank'"));
        });
    }

    AppDatabase &db() { return t.db(); }
    // Runs f with the database's executor and returns what f returns, so a test can use a query's
    // result directly or ignore it.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }
    // For queries whose single value is an integer, such as COUNT(*). std::get throws if the value
    // has another type.
    int64_t count(const char *sqlText, sql::SqlArgs args = {})
    {
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sqlText, args)); });
    }

    // A saved and posted voucher with one line.
    int64_t voucher(const char *type, int64_t number, double total, VouchersChanges rest = {})
    {
        // Fills in the usual party only when the caller left the field untouched. A field set to
        // an empty optional counts as present, which is how a test gets a voucher without a party.
        if (!rest.partyId.present())
            rest.partyId = std::optional<int64_t>(partyId);
        return run([&](sql::Executor &ex) {
            const int64_t id = db().vouchers().insert(ex, VouchersChanges::insert(type, number, kDay, total, rest));
            // One unit at a rate equal to the total, so the line always adds up to the header.
            db().voucherLines().insert(ex, VoucherLinesChanges::insert(id, itemId, 1, total, total, total));
            postVoucher(ex, db(), id);
            return id;
        });
    }
    // Dereferences the result, so the voucher must exist. Tests that expect it to be gone call
    // voucherById themselves.
    Voucher stored(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return voucherById(ex, db(), id); });
    }
    std::vector<AuditLog> audit(int64_t id)
    {
        return run([&](sql::Executor &ex) { return auditLogsFor(ex, db(), id); });
    }
    // Counts entries, not their lines: 1 for a posted voucher, 0 once cancelling or deleting has
    // dropped the entry.
    int64_t entries(int64_t id) { return count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ?", {id}); }

    testsupport::TempDatabase t;
    // Cancelling takes its time from this clock, so a test can work out the expected cancelledAt.
    testsupport::FakeClock clock;
    int64_t itemId = 0, partyId = 0, otherPartyId = 0, cashId = 0, bankId = 0;
};

// ---- duplicate checks

TEST_F(VoucherStore, DocumentNumberChecks)
{
    voucher("sale", 12, 100);                                                            // no doc_no: "INV-12"
    voucher("sale", 13, 100, [] { VouchersChanges c; c.docNo = std::optional<QString>("A-9"); c.status = "cancelled"; return c; }());
    voucher("purchase", 5, 100, [] { VouchersChanges c; c.docNo = std::optional<QString>("P-5"); return c; }());
    voucher("sale", 14, 100, [] { VouchersChanges c; c.docNo = std::optional<QString>(""); return c; }());

    // One question to the check: the type asked about, the number as a user might type it, and
    // whether it should be found taken.
    struct Case { const char *type; const char *docNo; bool exists; };
    const Case cases[] = {
        {"sale", "  inv-12 ", true},   // compared by prefix + number, trimmed, any case
        {"sale", "INV-13", false},     // 13 has a document number of its own
        {"sale", "a-9", true},         // cancelled vouchers count
        {"sale", "P-5", false},        // another type
        {"purchase", "p-5", true},
        {"purchase", "INV-12", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        const bool found = run([&](sql::Executor &ex) {
            // Sales have a check of their own that takes no type. Other types go through the
            // general one, and both are given the same prefix.
            return QLatin1String(c.type) == QLatin1String("sale")
                       ? saleDocNoExists(ex, db(), c.docNo, "INV")
                       : voucherDocNoExists(ex, db(), c.type, c.docNo, "INV");
        });
        EXPECT_EQ(found, c.exists);
    }
    // An empty stored number compares as empty, not as prefix + number.
    EXPECT_TRUE(run([&](sql::Executor &ex) { return saleDocNoExists(ex, db(), "  ", "INV"); }));
    // Sale 14 was saved with an empty number, so it does not hold INV-14. Had the field been left
    // out, it would, as sale 12 holds INV-12.
    EXPECT_FALSE(run([&](sql::Executor &ex) { return saleDocNoExists(ex, db(), "INV-14", "INV"); }));
}

TEST_F(VoucherStore, SupplierBillIsPerPartyCountsCancelledAndSkipsTheEditedVoucher)
{
    // Stored as B-77 and asked for as " b-77 ", so a match also shows that spaces and case are
    // ignored.
    const int64_t bill = voucher("purchase", 1, 100, [] {
        VouchersChanges c; c.supplierInvoiceNo = std::optional<QString>("B-77"); c.status = "cancelled"; return c; }());
    // ignore is the voucher being edited, which must not be reported as a duplicate of itself.
    const auto exists = [&](int64_t party, std::optional<int64_t> ignore) {
        return run([&](sql::Executor &ex) { return supplierInvoiceExists(ex, db(), party, " b-77 ", ignore); });
    };
    EXPECT_TRUE(exists(partyId, std::nullopt));
    EXPECT_FALSE(exists(otherPartyId, std::nullopt));
    EXPECT_FALSE(exists(partyId, bill));
}

// A purchase about to be saved is asked about when the party's purchase of that day has its total: whatever the
// time of day, to the paisa, and never a sale, a cancelled or deleted purchase, or the purchase being edited.
TEST_F(VoucherStore, SamePurchaseIsThePartysPurchaseOfTheDayWithItsTotal)
{
    const auto at = [](int day, int hour, int minute) { return QDateTime(QDate(2025, 6, day), QTime(hour, minute)); };
    // Inserts the header alone, with no line and no posting, unlike voucher(). That is enough
    // here, as the check finds a purchase by its party, date, total and status.
    const auto add = [&](const char *type, int64_t party, const QDateTime &when, double total, const char *status) {
        return run([&](sql::Executor &ex) {
            VouchersChanges rest;
            rest.partyId = std::optional<int64_t>(party);
            rest.status = QString::fromLatin1(status);
            // The rows share number 0, so a match cannot rest on the voucher number.
            return db().vouchers().insert(ex, VouchersChanges::insert(type, 0, when, total, rest));
        });
    };
    const int64_t entered = add("purchase", partyId, at(1, 10, 0), 11800.50, "active");
    add("purchase", partyId, at(1, 11, 0), 900, "cancelled");
    add("sale", partyId, at(1, 12, 0), 700, "active");
    const int64_t others = add("purchase", otherPartyId, at(1, 12, 0), 500, "active");
    // On the boundary between two days: it belongs to 2 June, which two of the cases below check
    // from either side.
    const int64_t midnight = add("purchase", partyId, at(2, 0, 0), 300, "active");
    const int64_t deleted = add("purchase", partyId, at(1, 13, 0), 250, "active");
    run([&](sql::Executor &ex) { return deleteVoucher(ex, db(), deleted); });

    // Returns the id found, or 0 for none. Stored ids start at 1, so 0 cannot be mistaken for a
    // voucher.
    const auto same = [&](int64_t party, const QDate &day, double total, std::optional<int64_t> ignore) {
        const std::optional<Voucher> found =
            run([&](sql::Executor &ex) { return samePurchaseEntered(ex, db(), party, day, total, ignore); });
        return found ? found->id : int64_t(0);
    };
    const QDate june1(2025, 6, 1), june2(2025, 6, 2);
    struct Case
    {
        const char *what;
        int64_t party;
        QDate day;
        double total;
        int64_t found;
    };
    // The amounts inserted above all differ, so a hit can only be the row the case means.
    // 11800.501 still matches 11800.50, being 0.001 away, while 11800.51 is a whole paisa off and
    // does not.
    const Case cases[] = {
        {"same party, day and total", partyId, june1, 11800.50, entered},
        {"a total off by a fraction of a paisa", partyId, june1, 11800.501, entered},
        {"a total a paisa more", partyId, june1, 11800.51, 0},
        {"another party", otherPartyId, june1, 11800.50, 0},
        {"the next day", partyId, june2, 11800.50, 0},
        {"the other party's purchase", otherPartyId, june1, 500, others},
        {"a purchase at midnight, on its own day", partyId, june2, 300, midnight},
        {"a purchase at midnight, not the day before", partyId, june1, 300, 0},
        {"a cancelled purchase", partyId, june1, 900, 0},
        {"a sale", partyId, june1, 700, 0},
        {"a deleted purchase", partyId, june1, 250, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(same(c.party, c.day, c.total, std::nullopt), c.found) << c.what;

    // The purchase being edited is not its own double; a second one of the same day and total is, and of two the
    // first entered is named.
    EXPECT_EQ(same(partyId, june1, 11800.50, entered), 0);
    // Same party, day and total as the first, at another hour. From here on, the id to ignore
    // decides which of the two is named.
    const int64_t again = add("purchase", partyId, at(1, 17, 45), 11800.50, "active");
    EXPECT_EQ(same(partyId, june1, 11800.50, entered), again);
    EXPECT_EQ(same(partyId, june1, 11800.50, again), entered);
    EXPECT_EQ(same(partyId, june1, 11800.50, std::nullopt), entered);

    // Asked before every purchase is saved: the party's day is read from the index alone, whatever the books' size.
    const QString plan = run([&](sql::Executor &ex) {
        // Explains the very query text the check uses, so a change to it is tested here too.
        // EXPLAIN QUERY PLAN does not run the query, so the bound values need not match any row.
        QString text;
        for (const auto &row : ex.select(std::string("EXPLAIN QUERY PLAN ") + vouchersql::kSamePurchase,
                                         {partyId, int64_t(0), int64_t(1), int64_t(-1), 1.0}))
            text += row.textValue("detail") + ";";
        return text;
    });
    // COVERING means that SQLite answers from the index without reading the table. Its plans print
    // > and < for inclusive bounds as well, so this text does not say whether an end of the day is
    // included.
    EXPECT_TRUE(plan.contains("USING COVERING INDEX aux_vouchers_party_date (party_id=? AND date>? AND date<?)"))
        << plan.toStdString();
}

// ---- sales-return credit

TEST_F(VoucherStore, SaleCreditAdjustmentReplacesOrClears)
{
    const int64_t ret = voucher("sales_return", 1, 1000);
    const int64_t sale = voucher("sale", 1, 2000);
    // Reads the stored row again on each call, so every check below sees the effect of the write
    // just before it.
    const auto adjustment = [&] { return run([&](sql::Executor &ex) { return saleCreditAdjustment(ex, db(), sale); }); };

    run([&](sql::Executor &ex) { setSaleCreditAdjustment(ex, db(), ret, sale, 600); });
    // Replaces the 600, so 700 is expected and not 1300.
    run([&](sql::Executor &ex) { setSaleCreditAdjustment(ex, db(), ret, sale, 700); });
    ASSERT_TRUE(adjustment());
    EXPECT_EQ(adjustment()->amount, 700);
    EXPECT_EQ(adjustment()->returnVoucherId, ret);

    // Less than half a paisa counts as nothing, so the row is removed and no adjustment of 0 is
    // kept.
    run([&](sql::Executor &ex) { setSaleCreditAdjustment(ex, db(), ret, sale, 0.004); });
    EXPECT_FALSE(adjustment());
    // Puts an adjustment back, so that the next call has something to clear. That call clears it
    // by naming no return, even though its amount is 50.
    run([&](sql::Executor &ex) { setSaleCreditAdjustment(ex, db(), ret, sale, 50); });
    run([&](sql::Executor &ex) { setSaleCreditAdjustment(ex, db(), std::nullopt, sale, 50); });
    EXPECT_FALSE(adjustment());
}

TEST_F(VoucherStore, OutstandingReturnsCountOnlyActiveOtherSales)
{
    // Has no document number, so the list shows it as #7. The next return has one and is listed as
    // SR-8.
    const int64_t ret = voucher("sales_return", 7, 1000);
    const int64_t usedUp = voucher("sales_return", 8, 200, [] {
        VouchersChanges c; c.docNo = std::optional<QString>("SR-8"); return c; }());
    voucher("sales_return", 9, 500, [] { VouchersChanges c; c.status = "cancelled"; return c; }());
    voucher("sales_return", 10, 500, [&] { VouchersChanges c; c.partyId = std::optional<int64_t>(otherPartyId); return c; }());
    const int64_t active = voucher("sale", 1, 2000);
    const int64_t cancelled = voucher("sale", 2, 2000, [] { VouchersChanges c; c.status = "cancelled"; return c; }());
    const int64_t other = voucher("sale", 3, 2000);
    run([&](sql::Executor &ex) {
        // Uses 600 of the 1000. The 300 on the next line goes to a cancelled sale and must not
        // count as used.
        setSaleCreditAdjustment(ex, db(), ret, active, 600);
        setSaleCreditAdjustment(ex, db(), ret, cancelled, 300);
        setSaleCreditAdjustment(ex, db(), usedUp, other, 200);
    });

    const auto rows = [&](std::optional<int64_t> edited) {
        return run([&](sql::Executor &ex) { return outstandingSalesReturns(ex, db(), partyId, edited); });
    };
    // 1000 - 600 = 400 is left on #7. SR-8 is used up (200 - 200), and the cancelled return and
    // the other party's are left out.
    EXPECT_EQ(rows(std::nullopt), (std::vector<OutstandingReturnRow>{{ret, "#7", kDay, 400}}));
    // While sale 1 is edited, its own 600 is free again, so the whole 1000 is offered. SR-8 stays
    // out, as another sale used it.
    EXPECT_EQ(rows(active), (std::vector<OutstandingReturnRow>{{ret, "#7", kDay, 1000}}));
    // Editing the sale that used up SR-8 lists it again under its document number.
    EXPECT_EQ(rows(other), (std::vector<OutstandingReturnRow>{{ret, "#7", kDay, 400}, {usedUp, "SR-8", kDay, 200}}));
}

TEST_F(VoucherStore, InvoiceOutstanding)
{
    // A day after the vouchers, so that none of them counts as dated in the future.
    const QDateTime now = kDay.addDays(1);
    const int64_t sale = voucher("sale", 1, 1000, [] { VouchersChanges c; c.amountPaid = 300; return c; }());
    voucher("sales_return", 1, 200, [&] {
        VouchersChanges c; c.sourceVoucherId = std::optional<int64_t>(sale); c.amountPaid = 50; return c; }());
    // Must not reduce what is due: counting this cancelled return would give 450 below instead of
    // 550.
    voucher("sales_return", 2, 100, [&] {
        VouchersChanges c; c.sourceVoucherId = std::optional<int64_t>(sale); c.status = "cancelled"; return c; }());
    const int64_t paid = voucher("sale", 2, 1000, [] { VouchersChanges c; c.amountPaid = 1000; return c; }());
    const int64_t receipt = voucher("payment_in", 1, 1000);
    // The empty party is set on purpose. Leaving the field out would make voucher() fill in the
    // usual party.
    const int64_t noParty = voucher("purchase", 1, 1000, [] { VouchersChanges c; c.partyId = std::optional<int64_t>(); return c; }());
    const int64_t purchase = voucher("purchase", 2, 1000);

    const auto due = [&](int64_t id, QDateTime at) {
        return run([&](sql::Executor &ex) { return invoiceOutstanding(ex, db(), id, at); });
    };
    EXPECT_EQ(due(sale, now), std::optional<double>(550)); // 1000 - 300 - (200 - 50)
    EXPECT_EQ(due(purchase, now), std::optional<double>(1000));
    // Nothing left to pay gives no value, not 0, just as for a voucher that is no invoice, has no
    // party or does not exist.
    EXPECT_EQ(due(paid, now), std::nullopt);
    EXPECT_EQ(due(receipt, now), std::nullopt);
    EXPECT_EQ(due(noParty, now), std::nullopt);
    EXPECT_EQ(due(sale, kDay.addDays(-1)), std::nullopt); // dated after now
    EXPECT_EQ(due(9999, now), std::nullopt);
}

TEST_F(VoucherStore, LinesWithNamesInWrittenOrderWithTheItemUnitForAnEmptyCode)
{
    const int64_t id = run([&](sql::Executor &ex) {
        const int64_t v = db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kDay, 0));
        const int64_t box = db().items().insert(ex, ItemsChanges::insert("Box", [] { ItemsChanges c; c.unit = "BOX"; return c; }()));
        VoucherLinesChanges a = VoucherLinesChanges::insert(v, box, 2, 10, 20, 20);
        // An empty code, not a missing one. The item's own unit, BOX, is expected in its place.
        a.unitCode = std::optional<QString>("");
        VoucherLinesChanges b = VoucherLinesChanges::insert(v, itemId, 3, 5, 15, 15.75);
        b.unitCode = std::optional<QString>("KG");
        db().voucherLines().insert(ex, a);
        db().voucherLines().insert(ex, b);
        // No unit code at all, and Widget was added without naming a unit. PCS is expected.
        db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, itemId, 1, 1, 1, 1));
        ex.execute("PRAGMA foreign_keys = OFF");
        db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, 9999, 1, 1, 1, 1)); // no such item
        ex.execute("PRAGMA foreign_keys = ON");
        return v;
    });
    const auto lines = run([&](sql::Executor &ex) { return voucherLinesWithNames(ex, db(), id); });
    // Three of the four lines come back: the one whose item is missing is left out. The amount is
    // the line's last figure, 15.75 for the KG line, not the 15 before it.
    EXPECT_EQ(lines, (std::vector<NamedVoucherLine>{{"Box", "BOX", 2, 20}, {"Widget", "KG", 3, 15.75}, {"Widget", "PCS", 1, 1}}));
}

// ---- editing

TEST_F(VoucherStore, EditReplacesRowsRepostsAndAuditsOnlyAChange)
{
    const int64_t id = voucher("sale", 1, 100);
    run([&](sql::Executor &ex) {
        // Added straight to the table, so that there is a split which the first edit could wrongly
        // remove.
        db().voucherPayments().insert(ex, VoucherPaymentsChanges::insert(id, cashId, 60));
    });
    VouchersChanges row;
    row.total = 250.0;
    row.subtotal = 250.0;
    row.notes = std::optional<QString>("Paid by cheque");
    // The lines carry voucher id 0. editVoucher stores them under the voucher being edited, as the
    // count by id below shows.
    const std::vector<VoucherLinesChanges> lines = {VoucherLinesChanges::insert(0, itemId, 2, 125, 250, 250)};
    const AuditUser owner{std::nullopt, "Meera"};

    // No change found: rows re-saved and re-posted, no audit row.
    run([&](sql::Executor &ex) { editVoucher(ex, db(), Json::object(), owner, row, lines, "x", id, std::nullopt); });
    EXPECT_EQ(stored(id).total, 250);
    // One line, not two: the edit replaces the old line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_lines WHERE voucher_id = ?", {id}), 1);
    // Posted again from the new rows: the party is debited the new total.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                    "WHERE e.voucher_id = ? AND l.debit = 250", {id}), 1);
    // The total did change, from 100 to 250. Whether an audit row is written depends on the
    // changes passed in, which were empty, not on a comparison with the stored row.
    EXPECT_TRUE(audit(id).empty());
    // A payment-form edit (no payment lines given) keeps the splits.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_payments WHERE voucher_id = ?", {id}), 1);

    Json changes;
    // An absent old value is recorded as null, as the expected text of the audit row shows.
    addChange(changes, "Notes", std::optional<QString>(), std::optional<QString>("Paid by cheque"));
    addChange(changes, "Total", 100.0, 250.0);
    addChange(changes, "Discount", 10.0, 10.004); // under half a paisa: no change
    run([&](sql::Executor &ex) {
        editVoucher(ex, db(), changes, owner, row, lines, "  Customer asked  ", id,
                    std::vector<PaymentLine>{{cashId, 100}, {bankId, 0}, {bankId, 150}});
    });
    const auto logs = audit(id);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].action, "edit");
    EXPECT_EQ(logs[0].userId, std::nullopt);
    EXPECT_EQ(logs[0].userName, "Meera");
    EXPECT_EQ(logs[0].reason, "Customer asked");
    // Json is the ordered kind, so the keys stay in the order they were added and the text can be
    // compared as a whole. Discount is missing because its change was too small.
    EXPECT_EQ(logs[0].changes, R"({"Notes":{"old":null,"new":"Paid by cheque"},"Total":{"old":100.0,"new":250.0}})");
    // Zero split skipped; the next keeps its position as sort order.
    const auto payments = run([&](sql::Executor &ex) {
        return db().voucherPayments().select(ex, "WHERE voucher_id = ? ORDER BY sort_order", {id});
    });
    // The list replaces the stored splits: the 60 from the start is gone, or there would be three
    // rows.
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].sortOrder, 0);
    EXPECT_EQ(payments[1].sortOrder, 2);
    EXPECT_EQ(payments[1].amount, 150);

    // An invoice edit of a bill no longer split drops its splits.
    run([&](sql::Executor &ex) { editVoucher(ex, db(), Json::object(), owner, row, lines, "", id, std::vector<PaymentLine>{}); });
    // An empty list clears the splits, while no list at all, as in the first edit, leaves them
    // alone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_payments WHERE voucher_id = ?", {id}), 0);
}

// An edit and its posting are one transaction: one commit, and a posting that fails takes the edit, its lines
// and its audit row back with it, leaving the old entry standing.
TEST_F(VoucherStore, EditAndItsPostingAreOneTransaction)
{
    const int64_t id = voucher("sale", 1, 100);
    VouchersChanges row;
    row.total = 300.0;
    Json changes;
    addChange(changes, "Total", 100.0, 300.0);
    const std::vector<VoucherLinesChanges> lines{VoucherLinesChanges::insert(0, itemId, 1, 300, 300, 300)};
    int commits = 0;
    run([&](sql::Executor &ex) {
        // Counts the statements that begin with COMMIT. If the edit and the posting each committed
        // on their own, the count would be 2.
        ex.setStatementObserver([&](const std::string &s) { commits += s.rfind("COMMIT", 0) == 0; });
        editVoucher(ex, db(), changes, {}, row, lines, "r", id);
        // The observer refers to the local commits, so it is taken off before that variable goes
        // away and before later statements could reach it.
        ex.setStatementObserver({});
    });
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(stored(id).total, 300);
    EXPECT_EQ(entries(id), 1);

    run([&](sql::Executor &ex) {
        // Makes the insert of the new journal entry fail, and with it the posting. A temporary
        // trigger lives in the connection that made it, not in the database file.
        ex.execute("CREATE TEMP TRIGGER fail_posting BEFORE INSERT ON journal_entries BEGIN "
                   "SELECT RAISE(ABORT, 'injected'); END");
    });
    row.total = 500.0;
    addChange(changes, "Total", 300.0, 500.0);
    EXPECT_ANY_THROW(run([&](sql::Executor &ex) {
        editVoucher(ex, db(), changes, {}, row, {VoucherLinesChanges::insert(0, itemId, 1, 500, 500, 500)}, "r", id);
    }));
    // 300 is the total from the first edit, which was committed. Only the second edit, to 500, is
    // undone, so the one audit row is also the first edit's.
    EXPECT_EQ(stored(id).total, 300);
    EXPECT_EQ(audit(id).size(), 1u);
    EXPECT_EQ(entries(id), 1);
    // Counting entries would not tell an old entry from a new one. The debit of 300 shows that the
    // one left is from the first edit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_lines jl JOIN journal_entries je ON je.id = jl.entry_id "
                    "WHERE je.voucher_id = ? AND jl.debit = 300",
                    {id}),
              1);
}

TEST_F(VoucherStore, EditWhoseTransactionFailsChangesNothing)
{
    const int64_t id = voucher("sale", 1, 100);
    run([&](sql::Executor &ex) {
        // Here the audit row is what fails, so the new header, lines and posting have to be undone
        // with it.
        ex.execute("CREATE TEMP TRIGGER fail_audit BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'injected'); END");
    });
    VouchersChanges row;
    row.total = 300.0;
    Json changes;
    addChange(changes, "Total", 100.0, 300.0);
    // The edit passes no lines, so if the removal of the old line were not undone, the count below
    // would be 0 instead of 1.
    EXPECT_ANY_THROW(run([&](sql::Executor &ex) { editVoucher(ex, db(), changes, {}, row, {}, "r", id); }));
    EXPECT_EQ(stored(id).total, 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_lines WHERE voucher_id = ?", {id}), 1);
    EXPECT_EQ(entries(id), 1);
}

// ---- what the store refuses

// Whoever writes a bill's rows, the store refuses what the invoice form would, in the form's words, before
// anything is written: on a new invoice (nothing stored, no number taken) and on an edit (the old rows stand).
TEST_F(VoucherStore, RowsTheFormWouldRefuseAreRefusedBeforeAnythingIsWritten)
{
    // Two items sold by size and colour: redM belongs to the T-shirt and otherVariant to the
    // socks, which allows a variant that exists but is the wrong item's.
    int64_t shirtId = 0, redM = 0, otherVariant = 0;
    run([&](sql::Executor &ex) {
        ItemsChanges shirt = ItemsChanges::insert("T-shirt");
        shirt.hasVariants = true;
        shirtId = db().items().insert(ex, shirt);
        redM = findOrCreateItemVariant(ex, db(), shirtId, QString("Red"), QString("M"));
        ItemsChanges socksRow = ItemsChanges::insert("Socks");
        socksRow.hasVariants = true;
        const int64_t socks = db().items().insert(ex, socksRow);
        otherVariant = findOrCreateItemVariant(ex, db(), socks, QString("Grey"), std::nullopt);
    });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A quantity or price that is no number makes the amounts no number too. The expected refusals
    // still name the quantity or price, so those are checked before the amount.
    const auto line = [&](double qty, double rate, double discount = 0) {
        VoucherLinesChanges l = VoucherLinesChanges::insert(0, itemId, qty, rate, qty * rate, qty * rate);
        l.discountPct = discount;
        return l;
    };
    // Without a value, the line stands for a shirt whose size and colour were not chosen.
    const auto shirtLine = [&](std::optional<int64_t> variant) {
        VoucherLinesChanges l = VoucherLinesChanges::insert(0, shirtId, 1, 100, 100, 100);
        l.itemVariantId = variant;
        return l;
    };
    // The lines to write, an optional change to the header, and the exact words of the refusal.
    // The same case is tried on a new invoice and on an edit.
    struct Case
    {
        const char *name;
        std::vector<VoucherLinesChanges> lines;
        std::function<void(VouchersChanges &)> header;
        const char *refusal;
    };
    // Quantities count in thousandths: 0.0004 rounds to 0 and is refused, as is 1e-9. Below zero
    // there is a message of its own. Lines are numbered from 1 in the messages, and a refusal
    // about the whole bill names no line.
    const std::vector<Case> cases{
        {"a billionth of a unit", {line(1e-9, 100)}, {}, "Line 1: Quantity must be more than 0"},
        {"under half a thousandth", {line(0.0004, 100)}, {}, "Line 1: Quantity must be more than 0"},
        {"a negative quantity", {line(-1, 100)}, {}, "Line 1: Quantity cannot be negative"},
        {"a quantity that is no number", {line(nan, 100)}, {}, "Line 1: Quantity must be a number"},
        {"an endless quantity", {line(inf, 100)}, {}, "Line 1: Quantity must be a number"},
        {"a price that is no number, on the second line", {line(1, 100), line(1, nan)}, {},
         "Line 2: Price must be a number"},
        {"an endless price", {line(1, -inf)}, {}, "Line 1: Price must be a number"},
        {"a discount that is no number", {line(1, 100, nan)}, {}, "Line 1: Discount must be a number"},
        {"a discount above 100%", {line(1, 100, 150)}, {}, "Line 1: Discount must be from 0 to 100%"},
        {"a taxable value that is no number",
         {[&] {
             // Quantity and price are fine and only the taxable value is spoilt, so the check of
             // the amount is the one that answers.
             VoucherLinesChanges l = line(1, 100);
             l.taxableValue = nan;
             return l;
         }()},
         {}, "Line 1: Amount must be a number"},
        {"a bill discount that is no number", {line(1, 100)}, [&](VouchersChanges &v) { v.discountValue = nan; },
         "Discount must be a number"},
        {"a total that is no number", {line(1, 100)}, [&](VouchersChanges &v) { v.total = nan; },
         "Every amount must be a number"},
        {"an item sold by size and colour without one", {line(1, 100), shirtLine(std::nullopt)}, {},
         "Choose a size and colour for T-shirt"},
        {"another item's size and colour", {shirtLine(otherVariant)}, {}, "That size and colour is not one of T-shirt's"},
        {"a size and colour on an item without them",
         {[&] {
             // A variant that exists, but on an item that is not sold by size and colour.
             VoucherLinesChanges l = line(1, 100);
             l.itemVariantId = std::optional<int64_t>(redM);
             return l;
         }()},
         {}, "That size and colour is not one of Widget's"},
    };
    // The voucher the edits below are tried on. It is also the single row the counts in the loop
    // expect.
    const int64_t saved = voucher("sale", 1, 100);
    // Turns the two kinds of refusal into their text. Any other exception passes through and fails
    // the test, and a write that goes through reads as "accepted", which matches no case.
    const auto refusalOf = [](const std::function<void()> &write) -> std::string {
        try {
            write();
        } catch (const InvoiceLineError &e) {
            return e.what();
        } catch (const VariantChoiceError &e) {
            return e.what();
        }
        return "accepted";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        invoiceform::NewInvoiceRows rows;
        rows.voucher = VouchersChanges::insert("sale", 0, kDay, 100);
        rows.voucher.partyId = std::optional<int64_t>(partyId);
        rows.voucher.subtotal = 100.0;
        // Most cases leave this empty, and calling an empty std::function throws.
        if (c.header)
            c.header(rows.voucher);
        rows.lines = c.lines;
        EXPECT_EQ(refusalOf([&] { run([&](sql::Executor &ex) { invoiceform::writeNewInvoice(ex, db(), rows); }); }),
                  c.refusal);
        EXPECT_EQ(refusalOf([&] {
                      run([&](sql::Executor &ex) {
                          editVoucher(ex, db(), Json::object(), {}, rows.voucher, rows.lines, "r", saved);
                      });
                  }),
                  c.refusal);
        // Checked after both attempts: one voucher and one line, the saved ones, so neither the
        // new invoice nor the edit left or removed a row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_lines"), 1);
        EXPECT_EQ(stored(saved).total, 100);
    }

    // A thousandth of a unit and a line in its own size and colour are taken.
    invoiceform::NewInvoiceRows fits;
    fits.voucher = VouchersChanges::insert("sale", 0, kDay, 100);
    // 0.0005 rounds up to 0.001 and is taken, where 0.0004 was refused. The shirt line has a
    // variant of its own item.
    fits.lines = {line(0.0005, 100), shirtLine(redM)};
    EXPECT_GT(run([&](sql::Executor &ex) { return invoiceform::writeNewInvoice(ex, db(), fits); }), 0);
}

// ---- cancelling

TEST_F(VoucherStore, CancelMarksDropsTheEntryAndAuditsOnce)
{
    const int64_t id = voucher("sale", 1, 100, [] { VouchersChanges c; c.docNo = std::optional<QString>("INV-1"); return c; }());
    // Without an entry to begin with, the 0 expected after cancelling would prove nothing.
    ASSERT_EQ(entries(id), 1);
    EXPECT_TRUE(run([&](sql::Executor &ex) { return cancelVoucher(ex, db(), clock, {}, " Duplicate ", id); }));
    const Voucher v = stored(id);
    EXPECT_EQ(v.status, "cancelled");
    // The clock's time is taken to whole seconds and back, because that is how the stored time is
    // kept.
    EXPECT_EQ(v.cancelledAt, std::optional<QDateTime>(sql::fromEpochSeconds(sql::toEpochSeconds(clock.now()))));
    // No user was given, so there is no id to store. The audit row below then carries the name
    // "Unknown".
    EXPECT_EQ(v.cancelledBy, std::nullopt);
    EXPECT_EQ(v.cancelReason, std::optional<QString>("Duplicate"));
    EXPECT_EQ(v.docNo, std::optional<QString>("INV-1"));
    EXPECT_EQ(entries(id), 0);
    // Only the posting goes. The lines stay, so a cancelled voucher can still be read.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_lines WHERE voucher_id = ?", {id}), 1);
    auto logs = audit(id);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].action, "cancel");
    EXPECT_EQ(logs[0].userName, "Unknown");
    EXPECT_EQ(logs[0].changes, R"({"status":{"old":"active","new":"cancelled"}})");

    // A second cancel writes nothing.
    EXPECT_FALSE(run([&](sql::Executor &ex) { return cancelVoucher(ex, db(), clock, {7, "Ravi"}, "again", id); }));
    EXPECT_EQ(audit(id).size(), 1u);
    // An unknown id gives false as well, not an exception.
    EXPECT_FALSE(run([&](sql::Executor &ex) { return cancelVoucher(ex, db(), clock, {}, "r", 9999); }));
}

TEST_F(VoucherStore, CancelFailingAfterTheStatusUpdateLeavesTheVoucherActiveWithItsEntry)
{
    const int64_t id = voucher("sale", 1, 100);
    // Fails the cancel at two different steps, first when the journal entry is removed and then
    // when the audit row is written. Either way the status must be active again.
    for (const char *trigger :
         {"CREATE TEMP TRIGGER fail BEFORE DELETE ON journal_entries BEGIN SELECT RAISE(ABORT, 'injected'); END",
          "CREATE TEMP TRIGGER fail BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'injected'); END"}) {
        SCOPED_TRACE(trigger);
        run([&](sql::Executor &ex) { ex.execute(trigger); });
        EXPECT_ANY_THROW(run([&](sql::Executor &ex) { return cancelVoucher(ex, db(), clock, {}, "r", id); }));
        EXPECT_EQ(stored(id).status, "active");
        EXPECT_EQ(entries(id), 1);
        EXPECT_TRUE(audit(id).empty());
        // Both triggers are called fail, so the first has to go before the next round can create
        // its own.
        run([&](sql::Executor &ex) { ex.execute("DROP TRIGGER temp.fail"); });
    }
}

// ---- deleting

class VoucherDelete : public VoucherStore
{
protected:
    // The attachments folder beside the database file, where these tests put the files that a
    // delete should find.
    QString folder() const { return QFileInfo(t.path()).absoluteDir().filePath("attachments"); }
    // Creates missing folders first, as opening a file for writing does not. The ASSERT ends only
    // this helper, not the calling test, and needs a function that returns void.
    void writeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};

TEST_F(VoucherDelete, RemovesDependantsResetsBankLinesThenFiles)
{
    // Gives the sale 40 of its credit. The return must outlive the sale, and only the adjustment
    // between them goes.
    const int64_t ret = voucher("sales_return", 1, 100);
    const int64_t id = voucher("sale", 1, 500);
    // A return made from the sale being deleted. It is kept, but loses its link to the sale.
    const int64_t child = voucher("sales_return", 2, 50, [&] { VouchersChanges c; c.sourceVoucherId = std::optional<int64_t>(id); return c; }());
    const AttachmentStore store(t.path(), clock);
    writeFile(folder() + "/1-bill.pdf");
    // Meant to be out of reach: if a delete followed the stored name ../outside.pdf, this is the
    // file it would take.
    writeFile(t.folder() + "/company/outside.pdf");
    run([&](sql::Executor &ex) {
        db().voucherPayments().insert(ex, VoucherPaymentsChanges::insert(id, cashId, 500));
        setSaleCreditAdjustment(ex, db(), ret, id, 40);
        recordAudit(ex, db(), "edit", Json{{"Total", 1}}, "r", {}, id);
        // The first name has a file and the second has none, which must not make the delete fail.
        // The others hold separators or dots that could lead out of the folder.
        for (const char *name : {"1-bill.pdf", "2-missing.pdf", "../outside.pdf", "a/b", "a\\b", ".."})
            addAttachment(ex, db(), AttachmentsChanges::insert(id, "bill.pdf", name));
        const int64_t import = db().bankImports().insert(ex, BankImportsChanges::insert(bankId, "st.csv"));
        // Two bank lines tied to the sale, one for each outcome: the posted one goes back to
        // pending and the ignored one stays ignored.
        for (const char *status : {"posted", "ignored"}) {
            BankTxnsChanges b = BankTxnsChanges::insert(import, bankId, kDay, 500, status);
            b.status = QString::fromLatin1(status);
            b.voucherId = std::optional<int64_t>(id);
            db().bankTxns().insert(ex, b);
        }
    });

    // This overload returns a future and takes the store, because it removes the attachment files
    // as well as the rows.
    testsupport::awaitFuture(deleteVoucher(db(), store, id));

    EXPECT_FALSE(run([&](sql::Executor &ex) { return voucherById(ex, db(), id); }));
    for (const char *table : {"voucher_lines", "voucher_payments", "journal_entries", "attachments", "audit_logs"})
        EXPECT_EQ(count((std::string("SELECT COUNT(*) FROM ") + table + " WHERE voucher_id = ?").c_str(), {id}), 0) << table;
    // The table held only this sale's adjustment, so it must now be empty although the return
    // itself is still there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_credit_adjustments"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns WHERE voucher_id IS NULL AND status = 'pending'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns WHERE voucher_id IS NULL AND status = 'ignored'"), 1);
    EXPECT_EQ(stored(child).sourceVoucherId, std::nullopt);
    EXPECT_FALSE(QFile::exists(folder() + "/1-bill.pdf"));
    EXPECT_TRUE(QFile::exists(t.folder() + "/company/outside.pdf")); // a name leading out is never removed
}

TEST_F(VoucherDelete, AFailedDeleteKeepsTheVoucherAndItsFiles)
{
    const int64_t id = voucher("sale", 1, 500);
    const AttachmentStore store(t.path(), clock);
    writeFile(folder() + "/1-bill.pdf");
    run([&](sql::Executor &ex) {
        addAttachment(ex, db(), AttachmentsChanges::insert(id, "bill.pdf", "1-bill.pdf"));
        // Lets the delete fail at the voucher's own row, so anything removed before that has to
        // come back.
        ex.execute("CREATE TEMP TRIGGER fail BEFORE DELETE ON vouchers BEGIN SELECT RAISE(ABORT, 'injected'); END");
    });
    EXPECT_ANY_THROW(testsupport::awaitFuture(deleteVoucher(db(), store, id)));
    EXPECT_TRUE(run([&](sql::Executor &ex) { return voucherById(ex, db(), id); }));
    // The file is still there, so files may go only once the rows are gone for good. A file could
    // not be brought back by undoing the transaction.
    EXPECT_TRUE(QFile::exists(folder() + "/1-bill.pdf"));
    EXPECT_EQ(entries(id), 1);
}

// Every key a save, edit, cancel or delete follows is found through an index, not a scan.
TEST_F(VoucherStore, VoucherKeysAreIndexed)
{
    // Single-table lookups, one for each key, so that each plan describes just that search. The id
    // 1 need not exist, as only the plan is read.
    const char *lookups[] = {
        "SELECT id FROM journal_entries WHERE voucher_id = 1",
        "SELECT id FROM journal_entries WHERE party_opening_for = 1",
        "SELECT id FROM journal_entries WHERE account_opening_for = 1",
        "SELECT id FROM voucher_lines WHERE voucher_id = 1",
        "SELECT id FROM voucher_payments WHERE voucher_id = 1",
        "SELECT id FROM voucher_credit_adjustments WHERE sale_voucher_id = 1",
        "SELECT id FROM voucher_credit_adjustments WHERE return_voucher_id = 1",
        "SELECT id FROM attachments WHERE voucher_id = 1",
        "SELECT id FROM audit_logs WHERE voucher_id = 1",
        "SELECT id FROM bank_txns WHERE voucher_id = 1",
        "SELECT id FROM production_lines WHERE voucher_id = 1",
        "SELECT id FROM vouchers WHERE source_voucher_id = 1",
    };
    for (const char *lookup : lookups) {
        const auto plan = run([&](sql::Executor &ex) {
            QString text;
            for (const auto &row : ex.select(std::string("EXPLAIN QUERY PLAN ") + lookup))
                text += row.textValue("detail") + ";";
            return text;
        });
        // Both parts are needed: SQLite can also report a SCAN that uses an index, which still
        // walks the whole of it, and a SEARCH by primary key, which names no INDEX.
        EXPECT_TRUE(plan.startsWith("SEARCH") && plan.contains("INDEX")) << lookup << ": " << plan.toStdString();
    }
}

} // namespace

} // namespace voucher_queries_test
