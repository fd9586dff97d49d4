// The kept tables as one registry: what every set shares (made ready on opening, rebuilt when stale or when the
// file was changed in place by another program, refused writes without the triggers, totals that never clip), and
// two windows and another program on one file.
#include "data/database/store/kept/kept_tables.h"

#include "data/database/accounting/journal_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/daybook_search_index.h"
#include "data/database/store/kept/party_totals.h"
#include "data/database/store/kept/rebuild_progress.h"
#include "data/database/vouchers/daybook_queries_worker.h"
#include "data/sql/connection.h"
#include "data/sql/refused_writes.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <QFuture>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace kept_tables_test {

using testsupport::TempDatabase;

namespace {

void expectKeptEqualBooks(sql::Executor &ex, const std::string &after)
{
    for (const KeptDifferences &set : compareKeptTables(ex)) {
        std::string text;
        for (const std::string &line : set.lines)
            text += line + "\n";
        EXPECT_TRUE(set.lines.empty()) << set.set->name << " after " << after << ":\n" << text;
        EXPECT_TRUE(keptSetCurrent(ex, *set.set)) << set.set->name << " after " << after;
    }
}

// A sale of one line, saved and posted in one transaction as a window saves it.
int64_t saveSale(sql::Executor &ex, AppDatabase &db, const SyntheticBooks &books, double amount)
{
    return sql::transaction(ex, [&] {
        const sql::SqlValue last = ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'sale'");
        VouchersChanges v = VouchersChanges::insert(QStringLiteral("sale"), std::get<int64_t>(last) + 1,
                                                    QDateTime(QDate(2025, 6, 2), QTime(11, 0)), amount);
        v.partyId = std::optional<int64_t>(books.partyIds.front());
        v.subtotal = amount;
        const int64_t id = db.vouchers().insert(ex, v);
        db.voucherLines().insert(ex,
                                 VoucherLinesChanges::insert(id, books.itemIds.front(), 2, amount / 2, amount, amount));
        postVoucher(ex, db, id);
        return id;
    });
}

// A company's window: its own database object and connection, waiting `busyMs` for another's lock.
std::unique_ptr<AppDatabase> openWindow(const QString &path, int busyMs)
{
    auto db = AppDatabase::open(path);
    db->connection().setBusyTimeout(busyMs);
    return db;
}

// Whether the opening of this object rebuilt anything (it reports how far it got only then).
bool openingRebuilt(AppDatabase &db)
{
    db.runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    return db.rebuildProgress().percent() >= 0;
}

// Another program on the file (an earlier version of this one, a tool): a plain connection that keeps nothing and
// holds the write lock until released, as a long import or rebuild does.
class LockHolder
{
public:
    explicit LockHolder(const QString &path) : m_raw(path) {}
    ~LockHolder()
    {
        release();
        m_raw.close();
    }
    void hold()
    {
        std::promise<void> holding;
        m_held = m_raw.run([this, &holding](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                ex.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('other_program', '1')");
                holding.set_value();
                m_release.get_future().wait();
            });
        });
        holding.get_future().wait();
    }
    void release()
    {
        if (m_held.isStarted() && !m_released) {
            m_released = true;
            m_release.set_value();
            m_held.waitForFinished();
        }
    }

private:
    sql::Connection m_raw;
    std::promise<void> m_release;
    QFuture<void> m_held;
    bool m_released = false;
};

class KeptTables : public testing::Test
{
protected:
    void SetUp() override
    {
        books = t.sync([&](sql::Executor &ex) {
            return fillSyntheticBooks(ex, t.db(), {.vouchers = 300, .parties = 10, .items = 6});
        });
    }
    // Runs `write` on a plain connection: another program that keeps nothing.
    void writeElsewhere(const std::function<void(sql::Executor &)> &write) { t.writeElsewhere(write); }

    TempDatabase t;
    SyntheticBooks books;
};

} // namespace

// Every set of the registry is ready after an opening (its triggers in, its stamp current), and one whose tables
// another program dropped is made again from the books by the next opening.
TEST_F(KeptTables, EverySetIsMadeReadyByTheOpening)
{
    t.sync([](sql::Executor &ex) {
        for (const KeptSet *set : keptSets())
            EXPECT_TRUE(keptSetInstalled(ex, *set)) << set->name;
        expectKeptEqualBooks(ex, "the opening");
    });
    for (const KeptSet *set : keptSets()) {
        SCOPED_TRACE(set->name);
        writeElsewhere([&](sql::Executor &ex) {
            for (const char *table : set->tableNames)
                ex.execute(std::string("DROP TABLE ") + table);
        });
        t.reopen();
        EXPECT_TRUE(openingRebuilt(t.db()));
        t.sync([&](sql::Executor &ex) { expectKeptEqualBooks(ex, std::string("dropping the ") + set->name); });
    }
}

// The sets' stamps are counts and highest ids: a row changed in place leaves them as they were. The change stamp
// catches it: another program's commit breaks its chain, also when a window that keeps the sets writes after it,
// and the next opening rebuilds. The program's own writes, of every shape, leave nothing to rebuild.
TEST_F(KeptTables, AFileChangedInPlaceIsRebuiltByTheNextOpening)
{
    const std::vector<std::pair<std::string, const char *>> changes = {
        {"a journal line's amount", "UPDATE journal_lines SET debit = debit + 7 WHERE id = (SELECT MIN(id) FROM "
                                    "journal_lines WHERE debit > 0)"},
        {"a voucher's total", "UPDATE vouchers SET total = total + 3 WHERE id = (SELECT MIN(id) FROM vouchers WHERE "
                              "party_id IS NOT NULL AND status = 'active' AND type = 'sale')"},
        {"a sale line's value and quantity",
         "UPDATE voucher_lines SET taxable_value = taxable_value + 1, qty = qty + 1 "
         "WHERE voucher_id = (SELECT MIN(id) FROM vouchers WHERE type = 'sale' AND "
         "status = 'active')"},
        {"a voucher's notes",
         "UPDATE vouchers SET notes = 'changed elsewhere' WHERE id = (SELECT MAX(id) FROM vouchers)"},
    };
    for (const bool savedAfter : {false, true}) {
        for (const auto &[name, change] : changes) {
            SCOPED_TRACE(name + (savedAfter ? ", then a save from a window open all along" : ""));
            auto window = AppDatabase::open(t.path());
            window->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            {
                sql::Connection raw(t.path());
                raw.runSync([&](sql::Executor &ex) { ex.execute(change); });
            }
            if (savedAfter)
                window->runSync([&](sql::Executor &ex) { saveSale(ex, *window, books, 500); });
            window->close();
            t.reopen();
            EXPECT_TRUE(openingRebuilt(t.db()));
            t.sync([&](sql::Executor &ex) { expectKeptEqualBooks(ex, name); });
        }
    }

    // The program's own writes: in a transaction, on their own, a savepoint taken back, a schema change.
    t.sync([&](sql::Executor &ex) {
        saveSale(ex, t.db(), books, 900);
        ex.execute("UPDATE vouchers SET notes = 'own' WHERE id = (SELECT MAX(id) FROM vouchers)");
        saveSetting(ex, t.db(), QStringLiteral("business_name"), QStringLiteral("Sharma Traders"));
        sql::transaction(ex, [&] {
            try {
                sql::transaction(ex, [&] {
                    saveSale(ex, t.db(), books, 100);
                    throw std::runtime_error("taken back");
                });
            } catch (const std::runtime_error &) {
            }
            saveSale(ex, t.db(), books, 200);
        });
        ex.execute("CREATE INDEX IF NOT EXISTS own_index ON vouchers (notes)");
    });
    t.reopen();
    EXPECT_FALSE(openingRebuilt(t.db()));
    t.sync([&](sql::Executor &ex) { expectKeptEqualBooks(ex, "the program's own writes"); });
}

// A connection that lacks a trigger of its kept tables writes nothing: every write, in a transaction or on its own,
// is refused with the sentence, reads go on, and writes come back once the triggers are in. A set's keeping is
// suspended only inside a transaction.
TEST_F(KeptTables, AConnectionWithoutItsTriggersRefusesEveryWrite)
{
    t.sync([&](sql::Executor &ex) {
        ex.execute("DROP TRIGGER temp.aux_party_totals_update");
        const int64_t vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
        const std::vector<std::function<void()>> writes = {
            [&] { saveSale(ex, t.db(), books, 500); },
            [&] { ex.execute("UPDATE vouchers SET total = total + 1 WHERE id = (SELECT MIN(id) FROM vouchers)"); },
            [&] { saveSetting(ex, t.db(), QStringLiteral("business_name"), QStringLiteral("Sharma Traders")); },
        };
        for (const auto &write : writes) {
            try {
                write();
                ADD_FAILURE() << "a write went through";
            } catch (const sql::WriteRefused &e) {
                EXPECT_STREQ(e.what(), kKeptTablesMissing);
            }
        }
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers")), vouchers);
        EXPECT_EQ(readSetting(ex, t.db(), QStringLiteral("business_name")), std::nullopt);

        EXPECT_THROW(suspendKeptSet(ex, partyTotalsSet()), std::logic_error);
        resumeKeptSet(ex, partyTotalsSet());
        saveSale(ex, t.db(), books, 500);
        expectKeptEqualBooks(ex, "the triggers put back");
    });
}

// A total that would pass 64 bits of paise fails its write with the sentence instead of clipping, whichever set it
// is in, and leaves every kept figure equal to the books; a read whose sum would pass it fails the same way.
TEST_F(KeptTables, ATotalPast64BitsIsRefused)
{
    const int64_t cash = t.sync([](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
    });
    const auto entry = [&](sql::Executor &ex, double debit, int64_t date) {
        sql::transaction(ex, [&] {
            ex.execute("INSERT INTO journal_entries (date, narration) VALUES (?, 'large')", {date});
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, 0)",
                       {ex.lastInsertRowId(), cash, debit});
        });
    };
    const std::vector<std::pair<std::string, std::function<void(sql::Executor &)>>> cases = {
        {"one journal line past the paise 64 bits hold", [&](sql::Executor &ex) { entry(ex, 1e17, 1750000000); }},
        {"a day's total of an account",
         [&](sql::Executor &ex) {
             entry(ex, 5e16, 1750000000);
             entry(ex, 5e16, 1750000100);
         }},
        {"a party's total",
         [&](sql::Executor &ex) {
             for (int i = 0; i < 2; ++i) {
                 VouchersChanges v = VouchersChanges::insert(QStringLiteral("sale"), 900000 + i,
                                                             QDateTime(QDate(2025, 6, 2), QTime(11, 0)), 5e16);
                 v.partyId = std::optional<int64_t>(books.partyIds.front());
                 t.db().vouchers().insert(ex, v);
             }
         }},
        {"an item's sales of a day",
         [&](sql::Executor &ex) {
             VouchersChanges v = VouchersChanges::insert(QStringLiteral("sale"), 900010,
                                                         QDateTime(QDate(2025, 6, 2), QTime(11, 0)), 1.0);
             const int64_t id = t.db().vouchers().insert(ex, v);
             for (int i = 0; i < 2; ++i)
                 t.db().voucherLines().insert(
                     ex, VoucherLinesChanges::insert(id, books.itemIds.front(), 1, 5e16, 5e16, 5e16));
         }},
    };
    for (const auto &[name, write] : cases) {
        SCOPED_TRACE(name);
        t.sync([&](sql::Executor &ex) {
            try {
                sql::transaction(ex, [&] { write(ex); });
                ADD_FAILURE() << "the write went through";
            } catch (const sql::TotalTooLarge &e) {
                EXPECT_STREQ(e.what(), sql::TotalTooLarge::kMessage);
            }
            expectKeptEqualBooks(ex, name);
        });
    }

    // Two days each within 64 bits, their sum past it.
    t.sync([&](sql::Executor &ex) {
        entry(ex, 5e16, 1750000000);
        entry(ex, 5e16, 1750100000);
        EXPECT_THROW(accountSumsBetween(ex, std::nullopt, std::nullopt), sql::TotalTooLarge);
    });
}

// An amount past 64-bit paise that another program wrote (a bank line of 1e20) does not stop the opening: the
// totals are made leaving it out, its entry is named, and it can be corrected and deleted, the totals equal to the
// books at every step.
TEST_F(KeptTables, AnAmountPastTheTotalsWrittenElsewhereIsLeftOutAndNamed)
{
    int64_t entry = 0;
    writeElsewhere([&](sql::Executor &ex) {
        const int64_t cash = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
        const int64_t other = std::get<int64_t>(ex.scalar("SELECT MIN(id) FROM accounts WHERE id <> ?", {cash}));
        ex.execute("INSERT INTO journal_entries (date, narration) VALUES (1750000000, 'from elsewhere')");
        entry = ex.lastInsertRowId();
        ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?1, ?2, 1e20, 0), "
                   "(?1, ?3, 0, 1e20)",
                   {entry, cash, other});
    });
    t.reopen();
    EXPECT_TRUE(openingRebuilt(t.db()));
    t.sync([&](sql::Executor &ex) {
        expectKeptEqualBooks(ex, "the opening");
        const std::vector<LeftOutEntry> named = amountsLeftOutOfTotals(ex);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named.front().entryId, entry);
        EXPECT_FALSE(named.front().voucher);

        // One side corrected: taken out as the 0 it was counted as, put in as it is now; the other still named.
        ex.execute("UPDATE journal_lines SET debit = 250 WHERE entry_id = ? AND debit > 0", {entry});
        expectKeptEqualBooks(ex, "correcting one line");
        EXPECT_EQ(amountsLeftOutOfTotals(ex).size(), 1u);
        // Putting such an amount in is still refused.
        EXPECT_THROW(ex.execute("UPDATE journal_lines SET debit = 1e20 WHERE entry_id = ? AND debit > 0", {entry}),
                     sql::TotalTooLarge);
        ex.execute("DELETE FROM journal_entries WHERE id = ?", {entry});
        expectKeptEqualBooks(ex, "deleting the entry");
        EXPECT_TRUE(amountsLeftOutOfTotals(ex).empty());
    });
}

// Each entry left out is named where it can be reached: a manual entry as the journal list shows it (and marked
// there), an opening balance by its party or account; a statement drawn up to a moment before an entry does not
// name it.
TEST_F(KeptTables, EntriesLeftOutAreNamedWhereTheyAreListed)
{
    std::vector<int64_t> entries;
    QString party, account;
    writeElsewhere([&](sql::Executor &ex) {
        const int64_t cash = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
        party = std::get<QString>(ex.scalar("SELECT name FROM parties WHERE id = ?", {books.partyIds.front()}));
        account = std::get<QString>(ex.scalar("SELECT name FROM accounts WHERE id = ?", {cash}));
        for (const auto &[date, link] : std::vector<std::pair<int64_t, std::string>>{
                 {1750000000, "narration) VALUES (?, '  ')"},
                 {1750000100, "narration) VALUES (?, 'Loan from bank')"},
                 {1750000200, "party_opening_for) VALUES (?, " + std::to_string(books.partyIds.front()) + ")"},
                 {1750000300, "account_opening_for) VALUES (?, " + std::to_string(cash) + ")"}}) {
            ex.execute("INSERT INTO journal_entries (date, " + link, {date});
            entries.push_back(ex.lastInsertRowId());
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?1, ?2, 1e20, 1e20)",
                       {entries.back(), cash});
        }
    });
    t.reopen();
    t.sync([&](sql::Executor &ex) {
        using ListedIn = LeftOutOfTotals::ListedIn;
        EXPECT_EQ(entriesLeftOutOfTotals(ex),
                  (std::vector<LeftOutOfTotals>{
                      {entries[0], "Journal entry of 15 Jun 2025", ListedIn::journalEntries},
                      {entries[1], "Journal entry \"Loan from bank\" of 15 Jun 2025", ListedIn::journalEntries},
                      {entries[2], "Opening balance of " + party, ListedIn::parties},
                      {entries[3], "Opening balance of " + account, ListedIn::chartOfAccounts}}));
        EXPECT_EQ(manualJournalList(ex, t.db()).leftOutOfTotals, (std::vector<int64_t>{entries[0], entries[1]}));
        EXPECT_TRUE(entriesLeftOutOfTotals(ex, sql::fromEpochSeconds(1750000000)).empty());
        EXPECT_EQ(entriesLeftOutOfTotals(ex, sql::fromEpochSeconds(1750000101)).size(), 2u);
    });
}

// The sequence two windows and another program make: a file another program changed (or left current), that
// program holding the write lock past the busy timeout, a window opening and saving meanwhile, and a second window
// reading. The first window never saves past the kept tables: over a stale file its opening waits for the lock
// (and the window opens again), over a current one its save waits. Every read of the second window finds the
// totals equal to the journal, and a day-book search answers while the lock is held.
TEST_F(KeptTables, AWindowOpeningWhileAnotherProgramHoldsTheLockKeepsTheTotals)
{
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "a file changed in place" : "a current file");
        if (stale) {
            writeElsewhere([](sql::Executor &ex) {
                ex.execute("UPDATE journal_lines SET credit = credit + 11 WHERE id = (SELECT MIN(id) FROM "
                           "journal_lines WHERE credit > 0)");
            });
        } else {
            // Current again (this opening rebuilds what the loop before left), with more vouchers noted for the
            // search index than a search takes in by itself (it would try, without waiting).
            t.reopen();
            t.sync([](sql::Executor &ex) {
                ex.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) SELECT i FROM n");
            });
        }
        t.db().close();
        LockHolder other(t.path());
        other.hold();

        auto first = openWindow(t.path(), 50);
        auto second = openWindow(t.path(), 50);
        if (stale) {
            EXPECT_THROW(first->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); }), sql::DatabaseBusy);
            EXPECT_THROW(second->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); }), sql::DatabaseBusy);
            // The windows wait and open again.
            first = openWindow(t.path(), 50);
            second = openWindow(t.path(), 50);
        } else {
            EXPECT_THROW(first->runSync([&](sql::Executor &ex) { saveSale(ex, *first, books, 700); }),
                         sql::DatabaseBusy);
            second->runSync([](sql::Executor &ex) { expectKeptEqualBooks(ex, "a save refused for the lock"); });
            // A search neither waits for the lock (a wait of ten minutes would stop the test) nor misses the
            // vouchers the index has not taken in.
            const auto found = second->runSync([&](sql::Executor &ex) {
                ex.execute("PRAGMA busy_timeout = 600000");
                return daybookRows(ex, *second, {.search = QStringLiteral("party")}, std::nullopt, 1000000).size();
            });
            EXPECT_GT(found, 0u);
        }
        other.release();

        first->runSync([&](sql::Executor &ex) { saveSale(ex, *first, books, 700); });
        second->runSync([](sql::Executor &ex) { expectKeptEqualBooks(ex, "the first window's save"); });
        const QString notes = stale ? QStringLiteral("noted after a rebuild") : QStringLiteral("noted while current");
        first->runSync([&](sql::Executor &ex) {
            ex.execute("UPDATE vouchers SET notes = ? WHERE id = (SELECT MAX(id) FROM vouchers)", {notes});
            saveSale(ex, *first, books, 300);
        });
        second->runSync([&](sql::Executor &ex) {
            expectKeptEqualBooks(ex, "the first window's second save");
            // Noted, not yet in the index: read plainly beside it.
            EXPECT_GT(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM aux_daybook_search_queue")), 0);
            const auto found = daybookRows(ex, *second, {.search = notes}, std::nullopt, 10);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.front().voucher.notes, std::optional<QString>(notes));
        });
        first->close();
        second->close();
    }
}

} // namespace kept_tables_test
