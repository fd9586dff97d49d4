/*
 * Checks how numbered documents such as quotations, sales orders and delivery challans are
 * created, changed, cancelled, listed and followed through to the vouchers made from them. Each
 * database test starts from a fresh temporary database with two items and one party, sends its
 * calls through the fixture's executor wrapper, and then reads the stored rows back to compare
 * them. Parent and child documents are tied by a source voucher id, which the linking, listing and
 * progress tests depend on. The last test needs no database: it checks the plain arithmetic that
 * spreads delivered quantities over order lines.
 */
#include "data/database/vouchers/document_queries_worker.h"

#include "core/invoice/numbering.h"
#include "core/settings/settings_map.h"
#include "core/vouchers/order_progress.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace document_queries_test {

using testsupport::TempDatabase;

namespace {

// Falls in the financial year from April 2025 to March 2026, so tests that need another year use
// dates from 1 April 2026 on.
const QDateTime kDay(QDate(2025, 6, 1), QTime(10, 30));

class Documents : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            itemId = db().items().insert(ex, ItemsChanges::insert("Tea"));
            otherItemId = db().items().insert(ex, ItemsChanges::insert("Soap"));
            partyId = db().parties().insert(ex, PartiesChanges::insert("Asha Traders"));
            return 0;
        });
    }
    AppDatabase &db() { return t.db(); }
    // The return type follows the callable, so a test gets ids, rows or flags straight back. The
    // lambdas capture locals by reference, which holds because the result is only available once
    // they have run.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // Without tax or discount the taxable value and the line total are the same: quantity 2 at the
    // default rate 10 gives 20 for both. The unit factor of 1 makes the base quantity equal to the
    // quantity.
    static DocumentLine line(int64_t item, double qty, double rate = 10)
    {
        DocumentLine l;
        l.itemId = item;
        l.qty = qty;
        l.rate = rate;
        l.taxableValue = qty * rate;
        l.lineTotal = qty * rate;
        l.unitCode = QStringLiteral("PCS");
        l.unitFactor = 1.0;
        l.baseQty = qty;
        return l;
    }
    // The total is not derived from any lines: the default is 100 while the default line of
    // create() comes to 20. A test that finds 100 therefore knows that the header's own figure was
    // stored.
    DocumentHeader header(double total = 100) const
    {
        DocumentHeader h;
        h.date = kDay;
        h.partyId = partyId;
        h.subtotal = total;
        h.total = total;
        h.notes = QStringLiteral("first");
        return h;
    }
    // An empty list is replaced by one line of two pieces, so this helper cannot produce a
    // document without lines; the test for that case calls createNumberedDocument itself. The
    // empty settings map leaves numbering at its defaults.
    int64_t create(const QString &type, std::optional<int64_t> source = std::nullopt,
                   std::vector<DocumentLine> lines = {})
    {
        if (lines.empty())
            lines = {line(itemId, 2)};
        return run([&](sql::Executor &ex) {
            return createNumberedDocument(ex, db(), type, numberingFor(type, {}), header(), lines, std::nullopt, source)
                .id;
        });
    }
    // The lookup result is dereferenced without a check, so the id must belong to a stored
    // voucher.
    Voucher voucher(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return db().vouchers().byId(ex, id); });
    }
    // Ordering by id keeps the lines in the order they were written, which the tests that look at
    // lines[0] and lines[1] rely on.
    std::vector<VoucherLine> linesOf(int64_t id)
    {
        return run([&](sql::Executor &ex) {
            return db().voucherLines().select(ex, "WHERE voucher_id = ? ORDER BY id", {id});
        });
    }
    // A table name cannot be bound as an SQL parameter, so it is joined into the text; pass only
    // fixed names.
    int64_t count(const char *table)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar(std::string("SELECT COUNT(*) FROM ") + table));
        });
    }
    // Uses the day after the document date, so a test can tell the cancellation time from the
    // voucher's own date. The returned flag is dropped here; tests that need it call
    // cancelDocumentVoucher directly.
    void cancel(int64_t id, std::optional<QString> reason = std::nullopt)
    {
        run([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, db(), kDay.addDays(1), id, reason); });
    }

    // GoogleTest builds a new fixture object for each test, so each gets its own database and row
    // counts start from nothing. The ids below stay 0 until SetUp has inserted their rows.
    TempDatabase t;
    int64_t itemId = 0, otherItemId = 0, partyId = 0;
};

TEST_F(Documents, NoLinesIsRefusedOnCreateAndUpdateWritingNothing)
{
    for (const QString type : {"quotation", "sales_order", "grn"}) {
        try {
            run([&](sql::Executor &ex) {
                return createNumberedDocument(ex, db(), type, numberingFor(type, {}), header(), {}).id;
            });
            FAIL() << "created without lines";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), ("A " + type + " needs at least one line").toStdString());
        }
    }
    // One count after the loop covers all three types, since a voucher left behind by any of them
    // would still be there.
    EXPECT_EQ(count("vouchers"), 0);

    const int64_t id = create("quotation");
    const auto before = linesOf(id);
    try {
        // The new total of 5 differs from the stored 100, so a header written before the lines
        // were checked would show up in the total compared below.
        run([&](sql::Executor &ex) { updateDocumentVoucher(ex, db(), id, header(5), {}); return 0; });
        FAIL() << "updated without lines";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Need at least one line");
    }
    EXPECT_EQ(linesOf(id), before);
    EXPECT_EQ(voucher(id).total, 100);
}

TEST_F(Documents, CreateNumbersByTypeAndWritesTheLinesWithoutVariant)
{
    // Two challans come before the quotation to show that each type counts for itself: the
    // quotation still gets QUO-1, not the third number.
    const int64_t first = create("delivery_challan");
    const int64_t second = create("delivery_challan");
    const int64_t quote = create("quotation");
    EXPECT_EQ(voucher(first).docNo, QStringLiteral("DC-1"));
    EXPECT_EQ(voucher(second).docNo, QStringLiteral("DC-2"));
    EXPECT_EQ(voucher(quote).docNo, QStringLiteral("QUO-1"));
    const Voucher v = voucher(first);
    EXPECT_EQ(v.status, QStringLiteral("active"));
    EXPECT_EQ(v.partyId, partyId);
    EXPECT_EQ(v.notes, QStringLiteral("first"));
    EXPECT_FALSE(v.createdBy);
    const auto lines = linesOf(first);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].qty, 2);
    EXPECT_EQ(lines[0].unitCode, QStringLiteral("PCS"));
    EXPECT_FALSE(lines[0].itemVariantId);
    // Nothing posts.
    EXPECT_EQ(count("journal_entries"), 0);
}

TEST_F(Documents, NewFinancialYearWithResetStartsAgainAtTheStartNumber)
{
    SettingsMap settings{{"delivery_challan_fy_reset", "1"}, {"delivery_challan_start_number", "5"}};
    const auto make = [&](const QDateTime &date) {
        DocumentHeader h = header();
        h.date = date;
        return run([&](sql::Executor &ex) {
            return createNumberedDocument(ex, db(), "delivery_challan", numberingFor("delivery_challan", settings), h,
                                          {line(itemId, 1)});
        });
    };
    // The first two dates lie in the same financial year and take 5 and 6. The next day, 1 April
    // 2026, opens a new year and goes back to the start number 5, so with the reset on, DC-5
    // occurs once per year and is not unique across years.
    EXPECT_EQ(make(QDateTime(QDate(2026, 3, 30), QTime(9, 0))).docNo, QStringLiteral("DC-5"));
    EXPECT_EQ(make(QDateTime(QDate(2026, 3, 31), QTime(9, 0))).docNo, QStringLiteral("DC-6"));
    const NumberedDocument april = make(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    EXPECT_EQ(april.number, 5);
    EXPECT_EQ(april.docNo, QStringLiteral("DC-5"));
}

TEST_F(Documents, UpdateReplacesLinesAndKeepsIdentity)
{
    const int64_t quote = create("quotation");
    const int64_t order = run([&](sql::Executor &ex) {
        return createNumberedDocument(ex, db(), "sales_order", numberingFor("sales_order", {}), header(),
                                      {line(itemId, 1)}, std::optional<int64_t>(), quote)
            .id;
    });
    run([&](sql::Executor &ex) {
        return db().vouchers().updateById(ex, [] {
            VouchersChanges c;
            c.createdBy = std::optional<int64_t>();
            return c;
        }(), order);
    });
    // Taken after the direct write to createdBy, so it holds the state the update has to preserve.
    const Voucher before = voucher(order);
    DocumentHeader h = header(50);
    // With the date moved past 1 April, an update that numbered the document afresh would be
    // noticed in the number and docNo comparisons.
    h.date = QDateTime(QDate(2026, 5, 2), QTime(0, 0)); // another financial year
    // The stored note is "first"; expecting it to be gone shows that an empty header field clears
    // the old value instead of leaving it.
    h.notes = std::nullopt;
    run([&](sql::Executor &ex) {
        // The original single line must disappear, leaving two lines and not three. Putting the
        // other item first makes the new order visible as well.
        updateDocumentVoucher(ex, db(), order, h, {line(otherItemId, 3), line(itemId, 4)});
        return 0;
    });
    const Voucher after = voucher(order);
    EXPECT_EQ(after.number, before.number);
    EXPECT_EQ(after.docNo, before.docNo);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_EQ(after.createdBy, before.createdBy);
    EXPECT_EQ(after.sourceVoucherId, quote);
    EXPECT_EQ(after.date, h.date);
    EXPECT_EQ(after.total, 50);
    EXPECT_FALSE(after.notes);
    const auto lines = linesOf(order);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].itemId, otherItemId);
    EXPECT_EQ(lines[1].qty, 4);
}

TEST_F(Documents, UpdateAndCancelActOnDocumentsOnly)
{
    // Inserted straight through the table, because a sale is not one of the document types these
    // functions handle. Update refuses it with an exception while cancel answers false, and an id
    // that does not exist is treated the same way.
    const int64_t sale = run([&](sql::Executor &ex) {
        return db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kDay, 100));
    });
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     updateDocumentVoucher(ex, db(), sale, header(), {line(itemId, 1)});
                     return 0;
                 }),
                 std::invalid_argument);
    EXPECT_FALSE(run([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, db(), kDay, sale, QString("x")); }));
    EXPECT_EQ(voucher(sale).status, QStringLiteral("active"));
    EXPECT_EQ(count("voucher_lines"), 0);
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     updateDocumentVoucher(ex, db(), 999, header(), {line(itemId, 1)});
                     return 0;
                 }),
                 std::invalid_argument);
    EXPECT_FALSE(run([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, db(), kDay, 999, std::nullopt); }));
}

TEST_F(Documents, CancelStoresTheReasonAsGivenAndCanBeRepeated)
{
    struct Case
    {
        std::optional<QString> reason;
    };
    // No reason and an empty reason are different values: the first is an absent optional, the
    // second a present but empty string. Each must come back as it went in.
    for (const Case &c : {Case{std::nullopt}, Case{QString("")}, Case{QString("customer changed mind")}}) {
        const int64_t id = create("quotation");
        cancel(id, c.reason);
        const Voucher v = voucher(id);
        EXPECT_EQ(v.status, QStringLiteral("cancelled"));
        EXPECT_EQ(v.cancelReason, c.reason);
        EXPECT_EQ(v.cancelledAt, kDay.addDays(1));
        EXPECT_FALSE(v.cancelledBy);
    }
    const int64_t id = create("sales_order");
    cancel(id, QString("first"));
    // Calls the function directly because the helper has a fixed date. The later call wins: the
    // reason changes from "first" to "second" and the time from one day after kDay to three.
    run([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, db(), kDay.addDays(3), id, QString("second")); });
    EXPECT_EQ(voucher(id).status, QStringLiteral("cancelled"));
    EXPECT_EQ(voucher(id).cancelReason, QStringLiteral("second"));
    EXPECT_EQ(voucher(id).cancelledAt, kDay.addDays(3));
    EXPECT_EQ(count("audit_logs"), 0);
}

TEST_F(Documents, LinkedFromGivesActiveChildrenWithTheirLines)
{
    const int64_t order = create("sales_order");
    EXPECT_TRUE(run([&](sql::Executor &ex) { return voucherLinkedFrom(ex, db(), order); }).empty());
    const int64_t cancelled = create("delivery_challan", order);
    // Quantity 3 differs from the default 2 of the cancelled challan, so the check on the first
    // line also proves that the lines belong to the right child.
    const int64_t active = create("delivery_challan", order, {line(itemId, 3), line(otherItemId, 1)});
    cancel(cancelled);
    const auto children = run([&](sql::Executor &ex) { return voucherLinkedFrom(ex, db(), order); });
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].first.id, active);
    ASSERT_EQ(children[0].second.size(), 2u);
    EXPECT_EQ(children[0].second[0].qty, 3);
}

TEST_F(Documents, ListIsNewestFirstJoinedToPartiesWithActiveChildTypes)
{
    // Both orders carry the same date, so the expected sequence depends on the later created one
    // coming first.
    const int64_t older = create("sales_order");
    const int64_t newer = create("sales_order");
    // Created last, so it would head the list if documents without a party were included.
    const int64_t orphan = run([&](sql::Executor &ex) {
        DocumentHeader h = header();
        h.partyId = std::nullopt;
        return createNumberedDocument(ex, db(), "sales_order", numberingFor("sales_order", {}), h, {line(itemId, 1)})
            .id;
    });
    create("delivery_challan", older);
    // Any voucher type counts as a child through its source id, not only numbered documents, hence
    // "sale" in the expected set for the older order.
    const int64_t sale = run([&](sql::Executor &ex) {
        VouchersChanges rest;
        rest.sourceVoucherId = std::optional<int64_t>(older);
        return db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kDay, 10, rest));
    });
    create("delivery_challan", newer);
    // A cancelled challan next to an active one must not remove the type from the set.
    cancel(create("delivery_challan", newer));
    const auto rows = run([&](sql::Executor &ex) { return documentList(ex, db(), "sales_order"); });
    ASSERT_EQ(rows.size(), 2u); // the document without a party is not listed
    EXPECT_EQ(rows[0].id, newer);
    EXPECT_EQ(rows[1].id, older);
    EXPECT_NE(rows[0].id, orphan);
    EXPECT_EQ(rows[0].partyName, QStringLiteral("Asha Traders"));
    EXPECT_EQ(rows[0].childTypes, (std::set<QString>{"delivery_challan"}));
    EXPECT_EQ(rows[1].childTypes, (std::set<QString>{"delivery_challan", "sale"}));
    cancel(older); // a cancelled parent keeps its children active
    EXPECT_EQ(voucher(sale).status, QStringLiteral("active"));
    // The last argument limits the number of rows, and the cut is made after sorting, so the
    // newest order is the one kept.
    const auto page = run([&](sql::Executor &ex) { return documentList(ex, db(), "sales_order", 1); });
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].id, newer);
}

TEST_F(Documents, OrderProgressSumsActiveChildrenOfTheTypePerItem)
{
    const int64_t order = create("sales_order", std::nullopt, {line(itemId, 10), line(otherItemId, 5)});
    // For the first item 3 + 4 = 7 counts as moved; the cancelled 2 and the 9 on the grn stay out.
    // The second item gets its 5 from one challan.
    create("delivery_challan", order, {line(itemId, 3)});
    create("delivery_challan", order, {line(itemId, 4), line(otherItemId, 5)});
    cancel(create("delivery_challan", order, {line(itemId, 2)}));
    create("grn", order, {line(itemId, 9)}); // another type: not a delivery
    const OrderProgress p = run([&](sql::Executor &ex) { return orderProgress(ex, db(), order, "delivery_challan"); });
    ASSERT_TRUE(p.order);
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.movedByItem.at(itemId), 7);
    EXPECT_EQ(p.movedByItem.at(otherItemId), 5);
}

// Each line of an item takes up to its ordered quantity in turn, and the item's last line takes
// whatever is left, even beyond its order. With 12 moved over lines of 5 and 3, the shares are 5
// and 7, and the line of item 2 between them gets 0 because nothing of that item moved.
TEST(OrderProgressShare, MovedQuantityIsSharedOverAnItemsLinesInOrder)
{
    struct Case
    {
        const char *name;
        std::vector<OrderedLine> lines;
        // Keyed by item id; an item that is absent counts as nothing moved. The shares below run
        // parallel to the lines.
        std::unordered_map<int64_t, double> moved;
        std::vector<double> shares;
    };
    const std::vector<Case> cases{
        {"one line", {{1, 10}}, {{1, 7}}, {7}},
        {"two lines, first filled", {{1, 5}, {1, 3}}, {{1, 5}}, {5, 0}},
        {"two lines, spill", {{1, 5}, {1, 3}}, {{1, 6}}, {5, 1}},
        {"over-delivery to the last line", {{1, 5}, {2, 1}, {1, 3}}, {{1, 12}}, {5, 0, 7}},
        {"nothing moved", {{1, 5}}, {}, {0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shareMovedOverLines(c.lines, c.moved), c.shares) << c.name;
    // What is pending never falls below zero: 3 ordered with 7 moved gives 0, not -4.
    EXPECT_EQ(pendingQuantity(10, 7), 3);
    EXPECT_EQ(pendingQuantity(3, 7), 0);
    EXPECT_EQ(pendingQuantity(5, 0), 5);
}

} // namespace

} // namespace document_queries_test
