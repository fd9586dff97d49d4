#include "data/database/store/kept/daybook_search_index.h"

#include "data/database/store/kept/kept_tables.h"
#include "data/database/vouchers/daybook_queries_worker.h"
#include "data/sql/text_functions.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daybook_search_index_test {

using testsupport::TempDatabase;

namespace {

std::vector<int64_t> idsOf(const std::vector<DaybookRow> &rows)
{
    std::vector<int64_t> ids;
    for (const DaybookRow &r : rows)
        ids.push_back(r.voucher.id);
    return ids;
}

// The index as it is against the index as a rebuild would make it: every voucher once, with the search's text.
std::vector<sql::Row> indexDrift(sql::Executor &ex)
{
    EXPECT_TRUE(catchUpDaybookSearchIndex(ex));
    return ex.select("SELECT v.id FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
                     "LEFT JOIN aux_daybook_search s ON s.rowid = v.id WHERE s.body IS NOT "
                     "fold_lower(coalesce(v.notes, '') || ' ' || coalesce(v.doc_no, '') || ' ' || v.number || ' ' || "
                     "coalesce(p.name, '')) "
                     "UNION ALL SELECT rowid FROM aux_daybook_search WHERE rowid NOT IN (SELECT id FROM vouchers)");
}

class DaybookSearchIndex : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) { fillSyntheticBooks(ex, db(), {.vouchers = 500, .parties = 15, .items = 8}); });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // The day book's rows for a search, through the index (this connection keeps it) and without it (a plain
    // connection reads every voucher), in the same order.
    void expectSameAsWithoutIndex(const DaybookFilter &filter)
    {
        SCOPED_TRACE("search \"" + filter.search.toStdString() + "\"");
        const auto indexed = run([&](sql::Executor &ex) {
            EXPECT_TRUE(daybookSearchIndexKept(ex));
            return idsOf(daybookRows(ex, db(), filter, std::nullopt, 1000000));
        });
        sql::Connection raw(t.path());
        const auto plain = raw.runSync([&](sql::Executor &ex) {
            sql::registerTextFunctions(ex);
            EXPECT_FALSE(daybookSearchIndexKept(ex));
            return idsOf(daybookRows(ex, db(), filter, std::nullopt, 1000000));
        });
        EXPECT_EQ(indexed, plain);
        if (!filter.search.isEmpty() && filter.search != "zzq") {
            EXPECT_FALSE(plain.empty()) << "a search that finds nothing shows nothing about the order";
        }
    }

    TempDatabase t;
};

} // namespace

// Searches long and short, on each part of the text (party, number, document number, notes), across the
// joins between the parts, with a quote, with letters in another case, and one that matches nothing: the same
// rows in the same order as the search that reads every voucher.
TEST_F(DaybookSearchIndex, FindsWhatTheFullReadFindsInItsOrder)
{
    const auto sample = run([&](sql::Executor &ex) {
        return ex.selectOne("SELECT fold_lower(p.name) AS pn, v.number, coalesce(v.doc_no, '') AS dn FROM vouchers v "
                            "JOIN parties p ON p.id = v.party_id ORDER BY v.doc_no IS NULL, v.id LIMIT 1");
    });
    ASSERT_TRUE(sample);
    const QString party = sample->textValue("pn");
    const QString number = QString::number(std::get<int64_t>(sample->at(1)));
    const QString docNo = foldSearchText(sample->textValue("dn"));
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE vouchers SET notes = 'Paid \"in full\" — ŞEKER' WHERE id = (SELECT MIN(id) FROM vouchers)");
    });
    std::vector<QString> searches{party, party.left(3), party.mid(1, 4), number, party.left(1), party.mid(1, 2), QString("\"in full\""), foldSearchText("ŞEKER"), QString("zzq"),
                                  QString(" ") + number + " "};
    if (!docNo.isEmpty()) {
        searches.push_back(docNo);
        searches.push_back(docNo.right(3));
    }
    for (const QString &search : searches)
        expectSameAsWithoutIndex({.search = search});
    DaybookFilter typed{.type = QString("sale"), .search = party.left(4)};
    expectSameAsWithoutIndex(typed);
}

// Renaming a party, editing a voucher's searched columns, adding and deleting vouchers keep the index equal to
// what a rebuild makes, in the writing statement.
TEST_F(DaybookSearchIndex, KeptByEveryWriteOfWhatItHolds)
{
    run([&](sql::Executor &ex) {
        EXPECT_TRUE(indexDrift(ex).empty());
        ex.execute("UPDATE parties SET name = 'Renamed Traders' WHERE id = (SELECT MIN(party_id) FROM vouchers)");
        ex.execute("UPDATE vouchers SET notes = 'moved', doc_no = 'X-77' WHERE id % 7 = 0");
        ex.execute("UPDATE vouchers SET party_id = (SELECT MAX(id) FROM parties) WHERE id % 11 = 0 AND party_id IS NOT NULL");
        ex.execute("DELETE FROM vouchers WHERE id = (SELECT MAX(id) FROM vouchers WHERE status = 'cancelled')");
        EXPECT_TRUE(indexDrift(ex).empty());
        EXPECT_TRUE(keptSetCurrent(ex, daybookSearchSet()));
    });
    expectSameAsWithoutIndex({.search = "renamed traders"});
}

// A file whose vouchers were written without the index is found stale and rebuilt on opening.
TEST_F(DaybookSearchIndex, RebuiltOnOpeningAfterWritesWithoutIt)
{
    {
        sql::Connection raw(t.path());
        raw.runSync([](sql::Executor &ex) {
            ex.execute("UPDATE vouchers SET notes = 'written elsewhere' WHERE id = (SELECT MAX(id) FROM vouchers)");
            ex.execute("DELETE FROM vouchers WHERE id = (SELECT MAX(id) FROM vouchers)");
            EXPECT_FALSE(keptSetCurrent(ex, daybookSearchSet()));
        });
    }
    t.reopen();
    run([](sql::Executor &ex) {
        EXPECT_TRUE(keptSetCurrent(ex, daybookSearchSet()));
        EXPECT_TRUE(indexDrift(ex).empty());
    });
}

// Vouchers noted in bulk (a program that never searched) are taken in by the opening, with its progress; a few
// noted vouchers wait for the first search.
TEST_F(DaybookSearchIndex, ALongQueueIsTakenInOnOpening)
{
    const auto queued = [&] {
        return run([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM aux_daybook_search_queue")); });
    };
    run([](sql::Executor &ex) {
        EXPECT_TRUE(catchUpDaybookSearchIndex(ex));
        ex.execute("UPDATE vouchers SET notes = 'few' WHERE id <= 3");
    });
    EXPECT_EQ(queued(), 3);
    t.reopen();
    EXPECT_EQ(queued(), 3);

    run([](sql::Executor &ex) {
        ex.execute("UPDATE vouchers SET notes = 'bulk ' || id");
        // More noted ids than these books hold vouchers: one with no voucher any more is simply left out.
        ex.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                   "INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) SELECT i FROM n");
    });
    ASSERT_GE(queued(), 1500);
    t.reopen();
    EXPECT_EQ(queued(), 0);
    run([](sql::Executor &ex) { EXPECT_TRUE(indexDrift(ex).empty()); });
}

} // namespace daybook_search_index_test
