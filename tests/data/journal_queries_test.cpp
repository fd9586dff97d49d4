/*
 * Checks journal entries written by hand: posting, refusing, listing, deleting, replacing and
 * watching them. Manual entries share their tables with the entries that posting makes for
 * vouchers and openings, and are told apart by having no owner. Several tests therefore create
 * both kinds and check that the manual calls leave the owned ones alone, and that a ledger rebuild
 * leaves the manual ones alone. The fixture prepares the accounts and wraps each database call in
 * its own sync.
 */
#include "data/database/accounting/journal_queries_worker.h"

#include "core/accounting/manual_entry.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace journal_queries_test {

namespace {

const QDateTime kDay(QDate(2025, 6, 1), QTime(10, 0));

// Names the account by id and leaves the system key unset; note and party are absent unless given.
Posting _p(int64_t account, double dr, double cr, std::optional<QString> note = {}, std::optional<int64_t> party = {})
{
    Posting p;
    p.accountId = account;
    p.partyId = party;
    p.debit = dr;
    p.credit = cr;
    p.note = note;
    return p;
}

// Holds the ids of four accounts used as the sides of test entries. All amounts go through the
// same database, so counts over the whole table are exact.
class ManualJournals : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the lookups below, which read accounts by their codes.
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
        cash = accountId("1000");
        bank = accountId("1010");
        rent = accountId("5100");
        charges = accountId("5160");
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // Looks the id up by code, so the tests do not depend on the ids the accounts happen to get.
    int64_t accountId(const char *code)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE code = ?", {QString::fromLatin1(code)}));
        });
    }
    // Works for any query whose single value is an integer; one test uses it to fetch an entry's
    // id.
    int64_t count(const char *sql, sql::SqlArgs args = {})
    {
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql, args)); });
    }
    int64_t post(const QDateTime &date, std::optional<QString> narration, std::vector<Posting> postings)
    {
        return run([&](sql::Executor &ex) { return postManualJournal(ex, db(), date, narration, postings); });
    }
    // A balanced entry of 1200 with two lines, for tests where the amounts do not matter.
    int64_t rentPaid(const QDateTime &date = kDay, const char *narration = "Rent")
    {
        return post(date, QString(narration), {_p(rent, 1200, 0, "June"), _p(cash, 0, 1200)});
    }
    std::vector<JournalEntry> listed()
    {
        return run([&](sql::Executor &ex) { return manualJournals(ex, db()); });
    }
    std::vector<JournalLine> lines(int64_t entryId)
    {
        return run([&](sql::Executor &ex) { return journalLinesFor(ex, db(), entryId); });
    }
    // Every manual entry with its lines, ids included: equal snapshots mean untouched entries.
    std::vector<std::pair<JournalEntry, std::vector<JournalLine>>> manualSnapshot()
    {
        std::vector<std::pair<JournalEntry, std::vector<JournalLine>>> out;
        for (const JournalEntry &e : listed())
            out.emplace_back(e, lines(e.id));
        return out;
    }
    // The message of the JournalEntryError a write throws; fails the test when it throws nothing else.
    template <class F> std::string refusal(F write)
    {
        try {
            // Another type of exception is not caught here and goes on to fail the test.
            run(write);
        } catch (const JournalEntryError &e) {
            return e.what();
        }
        // Reached when nothing was thrown. The empty string returned next also fails the caller's
        // check on the message.
        ADD_FAILURE() << "the write was not refused";
        return {};
    }

    testsupport::TempDatabase t;
    int64_t cash = 0, bank = 0, rent = 0, charges = 0;
};

// The debit of 100.004 against credits of 60 + 40 is still accepted as balanced: a difference of
// 0.004 passes, while the 0.01 tried in the next test is refused.
TEST_F(ManualJournals, WritesTheEntryAndItsLinesAsGiven)
{
    const int64_t party = run([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert("Asha")); });
    const int64_t id = post(kDay, QString("Depreciation"),
                            {_p(rent, 100.004, 0, "first", party), _p(bank, 0, 60), _p(cash, 0, 40)});
    const auto entry = run([&](sql::Executor &ex) { return manualJournalById(ex, db(), id); });
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->date, kDay);
    EXPECT_EQ(entry->narration, QString("Depreciation"));
    // These three are the possible owners of an entry; having none of them is what makes it
    // manual.
    EXPECT_FALSE(entry->voucherId || entry->partyOpeningFor || entry->accountOpeningFor);

    const auto stored = lines(id);
    ASSERT_EQ(stored.size(), 3u);
    // In the order given, and not rounded to paise.
    EXPECT_EQ(stored[0].accountId, rent);
    // Compared exactly, since rounding to 100.00 would go unnoticed with a tolerance.
    EXPECT_EQ(stored[0].debit, 100.004);
    EXPECT_EQ(stored[0].partyId, party);
    EXPECT_EQ(stored[0].note, QString("first"));
    EXPECT_EQ(stored[1].accountId, bank);
    EXPECT_EQ(stored[1].credit, 60);
    EXPECT_EQ(stored[2].accountId, cash);
    EXPECT_EQ(stored[2].note, std::nullopt);
}

// Each attempt breaks one rule, and the entry count at the end shows that none of them left a row
// behind.
TEST_F(ManualJournals, RefusalsWriteNothing)
{
    const int64_t before = count("SELECT COUNT(*) FROM journal_entries");
    const int64_t gone = run([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert("Gone")); });
    // Deleting the party gives an id that was valid once, as when a party is removed while an
    // entry naming it is still being edited.
    run([&](sql::Executor &ex) { ex.execute("DELETE FROM parties WHERE id = ?", {gone}); });

    EXPECT_EQ(refusal([&](sql::Executor &ex) { postManualJournal(ex, db(), kDay, std::nullopt, {}); }),
              "A journal entry needs at least one posting");
    EXPECT_EQ(refusal([&](sql::Executor &ex) {
                  // No account has this id; the other line is valid and the amounts balance, so
                  // the missing account is the reason for the refusal.
                  postManualJournal(ex, db(), kDay, std::nullopt, {_p(rent, 10, 0), _p(424242, 0, 10)});
              }),
              "An account of this entry no longer exists. Choose another account and save again.");
    EXPECT_EQ(refusal([&](sql::Executor &ex) {
                  postManualJournal(ex, db(), kDay, std::nullopt, {_p(rent, 10, 0, {}, gone), _p(cash, 0, 10)});
              }),
              "A party of this entry no longer exists. Choose another party and save again.");
    // The writer's own refusal of an entry that does not balance.
    EXPECT_NE(refusal([&](sql::Executor &ex) {
                  postManualJournal(ex, db(), kDay, std::nullopt, {_p(rent, 10, 0), _p(cash, 0, 9.99)});
              }).find("do not equal"),
              std::string::npos);
    // A system key names no account here.
    Posting keyed;
    // The account id stays unset, so the line has just the key. The amounts balance at 10 each,
    // which leaves the missing account as the fault found.
    keyed.systemKey = "cash";
    keyed.credit = 10;
    EXPECT_NE(refusal([&](sql::Executor &ex) {
                  postManualJournal(ex, db(), kDay, std::nullopt, {_p(rent, 10, 0), keyed});
              }).find("no account"),
              std::string::npos);

    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), before);
}

TEST_F(ManualJournals, ListLeavesOutWhatPostingOwnsLatestFirstThenHigherId)
{
    // Entries owned by a voucher, a party's opening and an account's opening, dated after every manual one.
    const QDateTime later = kDay.addYears(2);
    run([&](sql::Executor &ex) {
        const int64_t sale = db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, later, 100));
        ex.execute("UPDATE vouchers SET subtotal = 100 WHERE id = ?", {sale});
        postVoucher(ex, db(), sale);
        PartiesChanges opening;
        opening.openingBalance = 500.0;
        postPartyOpening(ex, db(), db().parties().insert(ex, PartiesChanges::insert("Asha", opening)));
        ex.execute("UPDATE accounts SET opening_balance = 900 WHERE id = ?", {bank});
        postAccountOpening(ex, db(), bank);
    });
    // One entry for each owner. Without this check the list could look right merely because
    // nothing had been posted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 3);

    const QDateTime startOfDay = kDay.date().startOfDay();
    // This entry and the next have the same moment, so their order depends on the id: the higher
    // one comes first.
    const int64_t first = rentPaid(startOfDay, "first of the day");
    const int64_t second = rentPaid(startOfDay, "second, same moment");
    const int64_t noon = rentPaid(kDay.addSecs(2 * 3600), "noon");
    const int64_t future = rentPaid(kDay.addDays(40), "future");
    // Created last, so it has the highest id, yet it must be listed last: the date decides before
    // the id does.
    const int64_t earlier = rentPaid(kDay.addDays(-1), "day before");

    std::vector<int64_t> ids;
    for (const JournalEntry &e : listed())
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{future, noon, second, first, earlier}));
}

// The call returns how many entries it deleted, so 0 means that the id was unknown or belongs to
// posting.
TEST_F(ManualJournals, DeleteRemovesTheLinesAndNothingElse)
{
    const int64_t kept = rentPaid();
    const int64_t gone = rentPaid();
    EXPECT_EQ(run([&](sql::Executor &ex) { return deleteManualJournal(ex, db(), gone); }), 1);
    EXPECT_TRUE(lines(gone).empty());
    // Asks the table directly as well, so lines left without an entry would be found even if the
    // reading call hid them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_lines WHERE entry_id = ?", {gone}), 0);
    EXPECT_EQ(lines(kept).size(), 2u);

    // An unknown id, and an entry that posting owns, delete nothing.
    EXPECT_EQ(run([&](sql::Executor &ex) { return deleteManualJournal(ex, db(), 424242); }), 0);
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE accounts SET opening_balance = 900 WHERE id = ?", {bank});
        postAccountOpening(ex, db(), bank);
    });
    // Finds the entry that posting made for the bank account's opening balance, to try deleting it
    // as if it were manual.
    const int64_t opening = count("SELECT id FROM journal_entries WHERE account_opening_for = ?", {bank});
    EXPECT_EQ(run([&](sql::Executor &ex) { return deleteManualJournal(ex, db(), opening); }), 0);
    // What remains is the kept rent entry and the opening entry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 2);
}

// Replacing removes the old entry and writes a new one under a new id; both happen or neither
// does.
TEST_F(ManualJournals, ReplaceIsOneTransaction)
{
    const int64_t old = rentPaid();
    const auto before = manualSnapshot();

    // A failure while the new lines are written keeps the old entry whole.
    run([&](sql::Executor &ex) {
        // The trigger aborts on the first line inserted, so the failure comes in the middle of the
        // write and not during the checks before it.
        ex.execute("CREATE TEMP TRIGGER fail_lines BEFORE INSERT ON journal_lines BEGIN "
                   "SELECT RAISE(ABORT, 'injected failure'); END");
    });
    EXPECT_ANY_THROW(run([&](sql::Executor &ex) {
        replaceManualJournal(ex, db(), old, kDay, QString("Rent, corrected"), {_p(rent, 1300, 0), _p(bank, 0, 1300)});
    }));
    // The snapshot includes ids, so an old entry that was deleted and written again would not pass
    // as untouched.
    EXPECT_EQ(manualSnapshot(), before);

    // While the trigger exists no journal line can be inserted, so it must go before the
    // successful attempt.
    run([&](sql::Executor &ex) { ex.execute("DROP TRIGGER fail_lines"); });
    const int64_t replaced = run([&](sql::Executor &ex) {
        return replaceManualJournal(ex, db(), old, kDay, QString("Rent, corrected"),
                                    {_p(rent, 1300, 0), _p(bank, 0, 1300)});
    });
    EXPECT_NE(replaced, old);
    EXPECT_TRUE(lines(old).empty());
    const auto now = listed();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].narration, QString("Rent, corrected"));
    EXPECT_EQ(lines(replaced).size(), 2u);

    // Replacing an entry that is gone writes the new one.
    const int64_t again = run([&](sql::Executor &ex) {
        // The id was already replaced above, so there is nothing to remove and the call acts as a
        // plain post.
        return replaceManualJournal(ex, db(), old, kDay, std::nullopt, {_p(rent, 5, 0), _p(bank, 0, 5)});
    });
    // The corrected rent entry and the one just written.
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(lines(again).size(), 2u);
}

// The first delivery is the current list, empty here; after that a write and a delete each bring a
// new one.
TEST_F(ManualJournals, WatchFollowsWrites)
{
    std::vector<std::vector<JournalEntry>> seen;
    QObject context;
    auto handle = watchManualJournals(db(), &context, [&](const ManualJournalList &l) { seen.push_back(l.entries); });
    // Waiting for the first delivery makes the calls to back() below valid.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.back().empty());
    const int64_t id = rentPaid();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.back().empty(); }));
    EXPECT_EQ(seen.back().front().id, id);
    run([&](sql::Executor &ex) { deleteManualJournal(ex, db(), id); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.back().empty(); }));
    // Ends the watch while the vector its callback writes to still exists.
    handle.cancel();
}

// A rebuild makes posted entries anew, but manual ones have no source document to be rebuilt from,
// so losing them would be permanent.
TEST_F(ManualJournals, ARebuildLeavesJournalsAndTransfersUnchanged)
{
    rentPaid(kDay, "Rent for June");
    TransferDraft draft{bank, "Bank Account", cash, "Cash in Hand", "500", "5", charges, "CHQ 7"};
    // Throws if the draft was turned down, so the test cannot go on with a transfer that has no
    // postings.
    const TransferEntry transfer = std::get<TransferEntry>(transferEntry(draft));
    post(kDay.addDays(1), transfer.narration, transfer.postings);
    // A posted sale gives the ledger an entry that is not manual when it is rebuilt.
    run([&](sql::Executor &ex) {
        const int64_t sale = db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kDay, 100));
        ex.execute("UPDATE vouchers SET subtotal = 100 WHERE id = ?", {sale});
        postVoucher(ex, db(), sale);
    });
    const auto before = manualSnapshot();
    // The rent entry and the transfer; the sale is posted but does not appear among the manual
    // ones.
    ASSERT_EQ(before.size(), 2u);
    // The transfer is dated a day later and so comes first. It has three lines: the two accounts
    // and the charge of 5.
    EXPECT_EQ(before[0].second.size(), 3u);

    run([&](sql::Executor &ex) { rebuildLedger(ex, db()); });
    // Equality covers the ids too, so the rebuild may not delete these entries and write them
    // again.
    EXPECT_EQ(manualSnapshot(), before);
}

} // namespace

} // namespace journal_queries_test
