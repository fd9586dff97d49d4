/*
 * Exercises the bank statement workflow end to end against a temporary database: import, rule
 * matching, posting to vouchers, undo, deletion and the counts and lists built on top. The fixture
 * seeds the ledgers, parties and user that the tests share, and its helpers wrap the worker
 * functions under test. A line normally enters through an import, gets a party or ledger by hand
 * or by rule, and is then posted, which creates a voucher and its journal lines. Results are read
 * back from the database after the step that changed them, partly through table accessors and
 * partly through plain SQL. Failure tests make a chosen SQL statement throw and then check that
 * nothing was left half written.
 */
#include "data/database/bank/bank_queries_worker.h"

#include "core/accounting/system_keys.h"
#include "core/import/import_limits.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/sql_value.h"
#include "data/tables/accounts_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace bank_queries_test {

using testsupport::TempDatabase;

namespace {

// Fixes the month to April 2024, so a test varies only the day, which must lie between 1 and 30 to
// give a valid date. The balance is not set here; the one test that needs it assigns it
// afterwards.
BankRow _row(int day, double amount, const QString &narration, const QString &reference = {})
{
    BankRow r;
    r.date = QDate(2024, 4, day);
    r.amount = amount;
    r.narration = narration;
    r.reference = reference;
    return r;
}

class BankStore : public testing::Test
{
protected:
    // Accounting is made ready first because the system account ids are looked up straight after
    // it. The ids kept here are what the tests later compare matches, vouchers and journal lines
    // against.
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            const SystemAccountMap keys = systemAccounts(ex, db());
            bank = keys.value(SystemKey::bank);
            cash = keys.value(SystemKey::cash);
            debtors = keys.value(SystemKey::debtors);
            creditors = keys.value(SystemKey::creditors);
            rent = db().accounts().insert(ex, AccountsChanges::insert("5901", "Office Rent", "expense"));
            interest = db().accounts().insert(ex, AccountsChanges::insert("4901", "Interest Received", "income"));
            acme = db().parties().insert(ex, PartiesChanges::insert("Acme Traders"));
            zen = db().parties().insert(ex, PartiesChanges::insert("Zen Stores"));
            user = db().users().insert(ex, UsersChanges::insert("asha", "Asha", "hash"));
        });
    }

    AppDatabase &db() { return t.db(); }
    // Hands back whatever the callable returns and lets its exceptions through, which the
    // EXPECT_THROW tests depend on.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // An account of 0 stands for the bank account. The signature is the same for every import made
    // here, whatever its account, and the signature lookup test relies on that. The outcome's
    // importId is empty when the rows held nothing new.
    BankImportOutcome import(const QList<BankRow> &rows, int64_t account = 0, const QString &file = "april.csv")
    {
        NewBankImport statement{account ? account : bank, file, "{}", "date|amount", rows};
        return run([&](sql::Executor &ex) { return importBankStatement(ex, db(), statement, std::nullopt); });
    }
    // One line of the bank account, written through an import; its id.
    int64_t line(double amount, const QString &narration = "NEFT ACME", const QString &reference = {}, int day = 5)
    {
        // The import id is dereferenced without a check, so the line must be new to the bank
        // account. Repeating a stored line would write no record, which is why callers vary the
        // day, amount or narration.
        const auto out = import({_row(day, amount, narration, reference)});
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM bank_txns WHERE import_id = ?", {*out.importId}));
        });
    }
    // The id must exist, since the lookup is dereferenced directly. The result is a snapshot: call
    // again after applying rules, posting or undoing to see the new state.
    BankTxn txn(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return db().bankTxns().byId(ex, id); });
    }
    // Returns the single value of any integer query, so it also serves for fetching ids and
    // voucher numbers. std::get throws if the value turns out not to be an integer, for example
    // the NULL that MIN gives on an empty table.
    int64_t count(const std::string &sql, const sql::SqlArgs &args = {})
    {
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql, args)); });
    }
    // Takes the party before the ledger, the reverse of match(). Either or both may be empty; a
    // rule with neither has no effect on lines.
    int64_t rule(const QString &pattern, std::optional<int64_t> party, std::optional<int64_t> ledger,
                 const QString &direction = "both", bool autoPost = false, std::optional<int64_t> priority = {},
                 bool active = true)
    {
        BankRulesChanges c = BankRulesChanges::insert(pattern);
        c.partyId = party;
        c.accountHeadId = ledger;
        c.direction = direction;
        c.autoPost = autoPost;
        c.active = active;
        // Left unset when not given, so the default applies; RuleRowsCarryTheirTargetLabels
        // expects that default to be 100.
        if (priority)
            c.priority = *priority;
        return run([&](sql::Executor &ex) { return upsertBankRule(ex, db(), c); });
    }
    // Runs the rules over the bank account only. The outcome holds the lines matched, then the
    // lines posted: {2, 1} means two were given a target and one of them was posted as well.
    BankRuleOutcome apply()
    {
        return run([&](sql::Executor &ex) { return applyBankRules(ex, db(), bank, std::nullopt); });
    }
    // An empty result means the line was posted; otherwise the text says why it was refused.
    // EXPECT_FALSE(post(id)) therefore asserts success.
    std::optional<QString> post(int64_t id, std::optional<int64_t> by = {})
    {
        return run([&](sql::Executor &ex) { return postBankTxn(ex, db(), id, by); });
    }
    // Sets ledger and party together, so passing one and leaving the other empty yields a line
    // with a single target.
    void match(int64_t id, std::optional<int64_t> ledger, std::optional<int64_t> party)
    {
        run([&](sql::Executor &ex) { setBankTxnMatch(ex, db(), id, ledger, party); });
    }
    // The voucher's journal lines as "account debit credit", by line id.
    std::vector<std::string> journal(int64_t voucherId)
    {
        // Ordering by line id keeps the lines in the order they were written, so tests can compare
        // the whole vector, including which side comes first.
        return run([&](sql::Executor &ex) {
            std::vector<std::string> out;
            ex.forEachRow("SELECT l.account_id, l.debit, l.credit FROM journal_lines l JOIN journal_entries e "
                          "ON e.id = l.entry_id WHERE e.voucher_id = ? ORDER BY l.id",
                          {voucherId}, [&](sql::Statement &st) {
                              // Amounts are turned into text exactly as jl() does it, so 1250.50
                              // becomes "1250.5" on both sides. Change the two together or the
                              // comparisons break.
                              out.push_back(std::to_string(st.int64(0)) + " " + QString::number(st.real(1)).toStdString() +
                                            " " + QString::number(st.real(2)).toStdString());
                          });
            return out;
        });
    }
    static std::string jl(int64_t account, double debit, double credit)
    {
        return std::to_string(account) + " " + QString::number(debit).toStdString() + " " +
               QString::number(credit).toStdString();
    }

    // Belongs to the fixture, and GoogleTest builds a new fixture per test, so no rows carry over
    // from one test to the next.
    TempDatabase t;
    int64_t bank = 0, cash = 0, debtors = 0, creditors = 0, rent = 0, interest = 0, acme = 0, zen = 0, user = 0;
};

// ---- Import ------------------------------------------------------------------------------------------

TEST_F(BankStore, ImportWritesOnlyNewLinesInOneRecordWithTheirDates)
{
    import({_row(1, 100, "a"), _row(2, -20, "b"), _row(3, 30, "c"), _row(4, -40, "d")});
    QList<BankRow> file;
    // Days 1 to 4 repeat the lines imported above, with the same amounts and the narrations a to
    // d. Days 5 to 10 are new, with amounts from 50 to 100.
    for (int day = 1; day <= 10; ++day)
        file << _row(day, day <= 4 ? QList<double>{100, -20, 30, -40}[day - 1] : day * 10.0,
                     day <= 4 ? QString(QChar('a' + day - 1)) : QString("new %1").arg(day));
    const auto out = import(file, 0, "may.csv");
    EXPECT_EQ(out.imported, 6);
    EXPECT_EQ(out.alreadyThere, 4);
    // The record describes what was written, not what the file held: six rows dated 5 to 10 April,
    // although the file starts on 1 April.
    const auto record = run([&](sql::Executor &ex) { return db().bankImports().byId(ex, *out.importId); });
    EXPECT_EQ(record->rowCount, 6);
    EXPECT_EQ(record->fileName, "may.csv");
    EXPECT_EQ(record->fromDate->date(), QDate(2024, 4, 5));
    EXPECT_EQ(record->toDate->date(), QDate(2024, 4, 10));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns WHERE import_id = ? AND status = 'pending'", {*out.importId}), 6);

    // The same file again writes nothing, no record either.
    const auto again = import(file, 0, "may.csv");
    EXPECT_FALSE(again.importId);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.alreadyThere, 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_imports"), 2);
}

TEST_F(BankStore, ImportRefusesALinePastTheLimitAndCutsWhatItStores)
{
    const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
    struct Case
    {
        const char *what;
        double amount;
        QString refusal; // empty: written
    };
    // The limit applies to the magnitude and is inclusive, so the negative maximum is written.
    // Twenty nines cannot be held exactly in a double and round to 1e20, hence the one followed by
    // zeros in the expected text. Not-a-number has no amount to print and gets its own wording.
    const Case cases[] = {
        {"at the limit", -kMaxAmount, {}},
        {"a paisa past it", 10'000'000'000.01, QString::fromUtf8("Amount too large: ₹10,00,00,00,000.01") + limit},
        {"twenty nines", 99999999999999999999.0,
         QString::fromUtf8("Amount too large: ₹10,00,00,00,00,00,00,00,00,000.00") + limit},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "Amount too large: not a finite number" + limit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because the accepted case adds two lines.
        const int64_t before = count("SELECT COUNT(*) FROM bank_txns");
        // The first row is acceptable by itself. An unchanged count after a refusal therefore
        // shows that the whole file is turned down, not just the offending line.
        const QList<BankRow> rows = {_row(5, -10, "FEE"), _row(6, c.amount, "RENT")};
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(import(rows).imported, 2);
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW so that the exact message can be compared.
        try {
            import(rows);
            ADD_FAILURE() << "no refusal";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.refusal);
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns"), before);
    }

    // Texts are cut as the readers cut them, and a balance past the limit is none; the duplicate key follows the
    // stored narration, so the same long line imported again is already there.
    BankRow longLine = _row(7, -20, QString(5000, u'n'), QString(5000, u'r'));
    // Far past the amount limit, yet the line is still imported: unlike the amount, an excessive
    // balance is dropped instead of causing a refusal.
    longLine.balance = 1e20;
    EXPECT_EQ(import({longLine}).imported, 1);
    EXPECT_EQ(import({longLine}).alreadyThere, 1);
    const BankTxn stored = txn(run([&](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM bank_txns"));
    }));
    // The ellipsis takes the last place, so a cut text is exactly as long as its limit: limit
    // minus one characters plus U+2026.
    EXPECT_EQ(stored.narration, QString(kMaxImportedNarration - 1, u'n') + QChar(0x2026));
    EXPECT_EQ(stored.reference, QString(kMaxImportedReference - 1, u'r') + QChar(0x2026));
    EXPECT_FALSE(stored.balance);
}

TEST_F(BankStore, RepeatedLinesInOneFileAreKeptAndOtherAccountsDoNotCount)
{
    import({_row(3, -500, "ATM cash")}, cash);
    // The same line already stored under the cash account does not make these two duplicates, and
    // neither does the other copy within the file.
    const auto out = import({_row(3, -500, "ATM cash"), _row(3, -500, "ATM cash")});
    EXPECT_EQ(out.imported, 2);
    EXPECT_EQ(out.alreadyThere, 0);
    // A later overlapping file skips both.
    const auto later = import({_row(3, -500, "ATM cash"), _row(4, 1, "x")});
    EXPECT_EQ(later.imported, 1);
    // Three lines are now stored for the bank account, but the two identical withdrawals share one
    // fingerprint, leaving two.
    EXPECT_EQ(run([&](sql::Executor &ex) { return existingFingerprints(ex, db(), bank); }).size(), 2);
}

TEST_F(BankStore, IdenticalLinesAreCountedNotJustRecognised)
{
    // Two genuine ₹20 charges of one day: the file adds as many as it holds beyond those already stored.
    const struct
    {
        int stored;
        int inFile;
        int added;
    } cases[] = {{1, 2, 1}, {2, 2, 0}, {0, 2, 2}, {1, 3, 2}, {3, 2, 0}};
    // The day goes into both the date and the narration, which keeps the charges of one case from
    // being taken for those of another.
    int day = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " stored, " << c.inFile << " in the file");
        const BankRow charge = _row(day, -20, QString("SMS CHARGES %1").arg(day));
        ++day;
        if (c.stored > 0)
            import(QList<BankRow>(c.stored, charge));
        // The extra line is new in every case, so the import always has something to write, even
        // where all the charges are already stored. It accounts for the one added to the expected
        // imported count.
        const QList<BankRow> file = QList<BankRow>(c.inFile, charge) << _row(28, 1, QString("other %1").arg(day));
        const auto out = import(file);
        // With one stored and three in the file, two charges are added and one is already there,
        // so imported is 3 with the extra line. With three stored and two in the file, no charge
        // is added and none is removed.
        EXPECT_EQ(out.imported, c.added + 1);
        EXPECT_EQ(out.alreadyThere, c.inFile - c.added);
        EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns WHERE narration = ?", {charge.narration}),
                  std::max(c.stored, c.inFile));
    }
}

TEST_F(BankStore, AFailedLineWriteLeavesNoRecord)
{
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     // The observer receives the text of each statement, and throwing from it
                     // makes that statement fail. Here it picks out the insert of the statement's
                     // lines, so the import breaks after it has begun its work.
                     ex.setStatementObserver([](const std::string &s) {
                         if (s.find("INSERT INTO \"bank_txns\"") != std::string::npos)
                             throw std::runtime_error("disk full");
                     });
                     try {
                         importBankStatement(ex, db(), NewBankImport{bank, "a.csv", "", "", {_row(1, 5, "x")}},
                                             std::nullopt);
                     } catch (...) {
                         // Cleared before rethrowing, so that later statements on the same
                         // executor are not made to fail too.
                         ex.setStatementObserver({});
                         throw;
                     }
                 }),
                 std::runtime_error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_imports"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns"), 0);
}

TEST_F(BankStore, LastImportWithSignatureIsTheNewestOfAnyAccount)
{
    run([&](sql::Executor &ex) {
        EXPECT_FALSE(lastImportWithSignature(ex, db(), ""));
        EXPECT_FALSE(lastImportWithSignature(ex, db(), "date|amount"));
    });
    import({_row(1, 1, "x")}, cash);
    // The earlier import went to the cash account and has the same signature. The lookup takes no
    // account, so the most recent of the two must come back.
    const auto second = import({_row(1, 2, "y")});
    const auto found = run([&](sql::Executor &ex) { return lastImportWithSignature(ex, db(), "date|amount"); });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, *second.importId);
}

// ---- Rules -------------------------------------------------------------------------------------------

TEST_F(BankStore, NoActiveRuleChangesNothing)
{
    // The pattern would fit this narration; only the inactive flag keeps the rule from giving the
    // line a party.
    const int64_t id = line(-100, "ACME");
    rule("acme", acme, {}, "both", false, {}, /*active*/ false);
    EXPECT_EQ(apply(), (BankRuleOutcome{0, 0}));
    EXPECT_FALSE(txn(id).partyId);
}

TEST_F(BankStore, RuleMatchingTable)
{
    struct Case
    {
        const char *pattern;
        const char *direction;
        double amount;
        const char *narration;
        const char *reference;
        bool matches;
    };
    // The pattern is trimmed and compared without regard to case. It is searched for in narration
    // and reference joined by a space, so "c d" is found across "abc" and "def". Direction "in"
    // needs an amount above zero and "out" one below zero, so a zero amount can match only "both".
    const Case cases[] = {
        {"ACME", "both", -10, "NEFT acme traders", "", true},
        {"  acme ", "both", -10, "NEFT ACME", "", true},
        {"c d", "both", 5, "abc", "def", true},
        {"in", "in", -10, "interest in", "", false},
        {"in", "in", 0, "interest in", "", false},
        {"in", "in", 10, "interest in", "", true},
        {"out", "out", 0, "out", "", false},
        {"zero", "both", 0, "zero line", "", true},
        {"rent", "both", -10, "salary", "", false},
    };
    for (const Case &c : cases) {
        // The matcher works on a plain vector, so the rules are built in memory and need no rows
        // in the database.
        std::vector<BankRule> rules(1);
        rules[0].pattern = c.pattern;
        rules[0].direction = c.direction;
        rules[0].accountHeadId = rent;
        rules[0].active = true;
        EXPECT_EQ(_firstMatchingRule(rules, c.narration, c.reference, c.amount) != nullptr, c.matches)
            << c.pattern << " on " << c.narration;
    }
    std::vector<BankRule> empty(1);
    empty[0].pattern = "acme";
    empty[0].direction = "both";
    EXPECT_EQ(_firstMatchingRule(empty, "acme", "", -1), nullptr) << "a rule without a target is passed over";
}

TEST_F(BankStore, RulesTriedByPriorityThenCreationAndPartyBeatsLedger)
{
    const int64_t a = line(-100, "ACME RENT");
    // All three patterns fit the line. The lowest priority number is tried first, so the rule at
    // 50 wins although it was created last.
    rule("rent", {}, rent, "both", false, 100);
    rule("acme", zen, {}, "both", false, 100); // created later, same priority: loses
    rule("acme rent", acme, rent, "both", false, 50);
    EXPECT_EQ(apply(), (BankRuleOutcome{1, 0}));
    EXPECT_EQ(txn(a).partyId, acme);
    EXPECT_FALSE(txn(a).accountHeadId) << "a rule with both gives the party only";

    // With that rule gone, the two at 100 tie and the older one wins. Applying again also shows
    // that a line matched earlier is matched afresh while pending: the party is cleared as the
    // ledger is set.
    run([&](sql::Executor &ex) { ex.execute("DELETE FROM bank_rules WHERE priority = 50"); });
    apply();
    EXPECT_FALSE(txn(a).partyId);
    EXPECT_EQ(txn(a).accountHeadId, rent);
}

TEST_F(BankStore, HandChosenTargetReplacedOnlyOnAMatch)
{
    const int64_t matched = line(-100, "ACME", {}, 1);
    const int64_t other = line(-50, "Tea", {}, 2);
    // Both lines start with a party chosen by hand. The rule fits only the first, which swaps its
    // party for the ledger; the second keeps its choice because no match means no write to its
    // target.
    match(matched, {}, zen);
    match(other, {}, zen);
    rule("acme", {}, rent);
    apply();
    EXPECT_EQ(txn(matched).accountHeadId, rent);
    EXPECT_FALSE(txn(matched).partyId);
    EXPECT_EQ(txn(other).partyId, zen);
}

TEST_F(BankStore, AutoPostingRulesPostAndCount)
{
    const int64_t a = line(-1000, "RENT APRIL", {}, 1);
    const int64_t b = line(2000, "ACME NEFT", {}, 2);
    // Only this rule posts by itself, and its direction "out" fits the negative line. The other
    // merely sets the party, so two lines are matched but one is posted.
    rule("rent", {}, rent, "out", true);
    rule("acme", acme, {}, "both", false);
    EXPECT_EQ(apply(), (BankRuleOutcome{2, 1}));
    EXPECT_EQ(txn(a).status, "posted");
    EXPECT_EQ(txn(b).status, "pending");
    EXPECT_EQ(txn(b).partyId, acme);
}

TEST_F(BankStore, PatternLengthIsCheckedByTheTable)
{
    // Both ends of the allowed range are inclusive: 2 and 120 characters are accepted, while 1 and
    // 121 are refused.
    for (const int n : {1, 121})
        EXPECT_THROW(rule(QString(n, QChar('x')), acme, {}), sql::InvalidDataError) << n;
    for (const int n : {2, 120})
        EXPECT_NO_THROW(rule(QString(n, QChar('x')), acme, {})) << n;
}

TEST_F(BankStore, RuleRowsCarryTheirTargetLabels)
{
    // The label comes from the party or the ledger the rule points to, or is a fixed text when it
    // has neither. With equal priorities the rows come back in creation order, which the indexes
    // below depend on.
    rule("aa", acme, {});
    rule("bb", {}, rent);
    rule("cc", {}, {});
    const auto rows = run([&](sql::Executor &ex) { return bankRuleRows(ex, db()); });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].targetLabel, "Acme Traders");
    EXPECT_EQ(rows[1].targetLabel, "Office Rent");
    EXPECT_EQ(rows[2].targetLabel, "Nothing chosen \u2014 this rule does nothing");
    EXPECT_EQ(rows[0].rule.priority, 100);
}

// ---- Posting -----------------------------------------------------------------------------------------

TEST_F(BankStore, PostingAnExpenseLine)
{
    // The negative sign decides the voucher type and is then dropped, so -1250.50 becomes an
    // expense with a total of 1250.50. The spaces around the narration must be gone from the
    // voucher's notes.
    const int64_t id = line(-1250.50, "  NEFT rent april  ", "REF9");
    match(id, rent, {});
    EXPECT_FALSE(post(id));
    const BankTxn posted = txn(id);
    EXPECT_EQ(posted.status, "posted");
    ASSERT_TRUE(posted.voucherId);
    const auto v = *run([&](sql::Executor &ex) { return db().vouchers().byId(ex, *posted.voucherId); });
    EXPECT_EQ(v.type, "expense");
    EXPECT_EQ(v.number, 1);
    EXPECT_DOUBLE_EQ(v.total, 1250.50);
    EXPECT_DOUBLE_EQ(v.subtotal, 1250.50);
    EXPECT_EQ(v.notes, QString("NEFT rent april"));
    EXPECT_EQ(v.paymentAccountId, bank);
    EXPECT_EQ(v.accountId, rent);
    EXPECT_FALSE(v.partyId);
    EXPECT_EQ(v.date.date(), QDate(2024, 4, 5));
    // Money leaving the bank debits the expense ledger and credits the bank account by the same
    // amount.
    EXPECT_EQ(journal(v.id), (std::vector<std::string>{jl(rent, 1250.5, 0), jl(bank, 0, 1250.5)}));

    // These refusals come back as text instead of being thrown, and none of them writes anything,
    // so the voucher count below is still one.
    EXPECT_EQ(post(id), QString("Already posted"));
    EXPECT_EQ(post(987654), QString("That line no longer exists"));
    const int64_t bare = line(-5, "tea");
    EXPECT_EQ(post(bare), QString("Choose a party or an account for this line first"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1);
}

TEST_F(BankStore, ALineStoredPastTheLimitNeverBecomesAVoucher)
{
    // Lines stored before imports refused such amounts: posting refuses them, by hand or by a rule.
    const int64_t atLimit = line(-kMaxAmount, "RENT");
    const int64_t huge = line(-10, "HUGE");
    const int64_t stored = line(-10, "LONG");
    run([&](sql::Executor &ex) {
        // An import would refuse this amount and cut the narration below, so both are put in place
        // by direct updates after ordinary lines have been imported.
        ex.execute("UPDATE bank_txns SET amount = ? WHERE id = ?", {-1e20, huge});
        ex.execute("UPDATE bank_txns SET narration = ? WHERE id = ?", {QString(5000, u'n'), stored});
    });
    rule("huge", {}, rent, "both", true);
    // The line is matched but not posted. A refusal during automatic posting does not throw out of
    // the run; it only leaves the line out of the second count.
    EXPECT_EQ(apply(), (BankRuleOutcome{1, 0}));
    EXPECT_EQ(post(huge),
              QString::fromUtf8("Amount too large: -₹10,00,00,00,00,00,00,00,00,000.00 (₹10,00,00,00,000 at most)"));
    EXPECT_EQ(txn(huge).status, "pending");
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 0);

    match(atLimit, rent, {});
    match(stored, rent, {});
    // An amount exactly at the limit is still posted, since the bound is inclusive here as well.
    EXPECT_FALSE(post(atLimit));
    EXPECT_FALSE(post(stored));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE total = ?", {kMaxAmount}), 1);
    const auto notes = run([&](sql::Executor &ex) {
        return std::get<QString>(ex.scalar("SELECT notes FROM vouchers WHERE id = ?", {*txn(stored).voucherId}));
    });
    // An overlong stored narration does not block posting: the notes are cut to their own limit,
    // ellipsis included.
    EXPECT_EQ(notes, QString(kMaxImportedNotes - 1, u'n') + QChar(0x2026));
}

TEST_F(BankStore, PostingTypesBySignAndTarget)
{
    struct Case
    {
        double amount;
        bool party;
        const char *type;
        double subtotal;
    };
    // The sign picks the direction and the kind of target picks the family: a party gives a
    // payment, a ledger gives income or expense. Zero counts as outgoing, so it becomes
    // payment_out or expense. Payments to or from a party keep a subtotal of 0, while ledger
    // vouchers carry the amount there.
    const Case cases[] = {
        {500, true, "payment_in", 0}, {-500, true, "payment_out", 0}, {500, false, "income", 500},
        {-500, false, "expense", 500}, {0, true, "payment_out", 0},   {0, false, "expense", 0},
    };
    int day = 1;
    for (const Case &c : cases) {
        // The amounts repeat and the narration is blank throughout, so only the advancing day
        // keeps a line from being recognised as already imported.
        const int64_t id = line(c.amount, "   ", {}, day++);
        match(id, c.party ? std::nullopt : std::optional<int64_t>(c.amount > 0 ? interest : rent),
              c.party ? std::optional<int64_t>(acme) : std::nullopt);
        // Has to stop the test on failure, because the next statement dereferences the voucher id
        // that a successful post sets.
        ASSERT_FALSE(post(id, user));
        const auto v = *run([&](sql::Executor &ex) { return db().vouchers().byId(ex, *txn(id).voucherId); });
        EXPECT_EQ(v.type, c.type) << c.amount;
        EXPECT_DOUBLE_EQ(v.total, std::abs(c.amount));
        EXPECT_DOUBLE_EQ(v.subtotal, c.subtotal);
        // A narration of nothing but spaces falls back to this fixed text.
        EXPECT_EQ(v.notes, QString("Bank statement"));
        EXPECT_EQ(v.createdBy, user);
    }
    const int64_t in = line(800, "from acme", {}, 20);
    match(in, {}, acme);
    post(in);
    const auto v = *run([&](sql::Executor &ex) { return db().vouchers().byId(ex, *txn(in).voucherId); });
    // Numbers run separately for each voucher type. The first payment_in came from the table
    // above, so this one is 2 although six vouchers exist already.
    EXPECT_EQ(v.number, 2) << "the second payment_in";
    // A receipt from a party debits the bank account and credits debtors.
    EXPECT_EQ(journal(v.id), (std::vector<std::string>{jl(bank, 800, 0), jl(debtors, 0, 800)}));
}

TEST_F(BankStore, AnIgnoredLineWithATargetPosts)
{
    const int64_t id = line(-10, "x");
    match(id, rent, {});
    // Being ignored does not block posting; a line with a target goes straight from ignored to
    // posted.
    run([&](sql::Executor &ex) { setBankTxnStatus(ex, db(), id, "ignored"); });
    EXPECT_FALSE(post(id));
    EXPECT_EQ(txn(id).status, "posted");
}

TEST_F(BankStore, AFailedLineUpdateLeavesNoVoucher)
{
    const int64_t id = line(-10, "x");
    match(id, rent, {});
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     ex.setStatementObserver([](const std::string &s) {
                         // Finding the text at position 0 means the statement starts with it, so
                         // only updates of the bank lines fail. The target was set before the
                         // observer was installed and is not affected.
                         if (s.rfind("UPDATE \"bank_txns\"", 0) == 0)
                             throw std::runtime_error("refused");
                     });
                     try {
                         postBankTxn(ex, db(), id, std::nullopt);
                     } catch (...) {
                         ex.setStatementObserver({});
                         throw;
                     }
                 }),
                 std::runtime_error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 0);
    EXPECT_EQ(txn(id).status, "pending");
    // Trying again without the observer must succeed, which shows that the failed attempt left
    // nothing that blocks the line.
    EXPECT_FALSE(post(id));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1);
}

// The voucher, the line's mark and the posting are one transaction: a posting that fails leaves the line pending
// and no voucher outside the ledger.
TEST_F(BankStore, AFailedPostingLeavesTheLinePendingAndNoVoucher)
{
    const int64_t id = line(-10, "x");
    match(id, rent, {});
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     ex.setStatementObserver([](const std::string &s) {
                         // Fails the ledger part of the posting, so the test covers a break in a
                         // different table from the previous one.
                         if (s.rfind("INSERT INTO \"journal_entries\"", 0) == 0)
                             throw std::runtime_error("refused");
                     });
                     try {
                         postBankTxn(ex, db(), id, std::nullopt);
                     } catch (...) {
                         ex.setStatementObserver({});
                         throw;
                     }
                 }),
                 std::runtime_error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 0);
    EXPECT_EQ(txn(id).status, "pending");
    EXPECT_FALSE(post(id));
    // The join counts only entries tied to an existing voucher, so 1 means that the retry produced
    // one voucher with one entry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries je JOIN vouchers v ON v.id = je.voucher_id"), 1);
}

TEST_F(BankStore, TwoConnectionsPostingAtOnceTakeDifferentNumbersAndPostEachLineOnce)
{
    std::vector<int64_t> ids;
    for (int day = 1; day <= 20; ++day) {
        ids.push_back(line(-day, QString("line %1").arg(day), {}, day));
        match(ids.back(), rent, {});
    }
    // A second connection to the same database file, so the two threads compete through the
    // database rather than through a shared object.
    auto other = AppDatabase::open(t.path());
    // Both threads walk the same twenty ids. Whichever comes second to a line is refused with a
    // text, which is ignored here, so twenty vouchers rather than forty are expected.
    const auto postAll = [&](AppDatabase &d) {
        d.runSync([&](sql::Executor &ex) {
            for (const int64_t id : ids)
                postBankTxn(ex, d, id, std::nullopt);
        });
    };
    std::thread second([&] { postAll(*other); });
    postAll(db());
    // The thread uses the second database by reference, so it must finish before that database is
    // closed.
    second.join();
    other->close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 20);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT number) FROM vouchers"), 20);
}

TEST_F(BankStore, PostMatchedCountsWhatItPostedAndWhatStillNeedsATarget)
{
    for (int day = 1; day <= 5; ++day) {
        // Dates run against creation order: l1 is dated 5 April and l5 is dated 1 April. Posting
        // in id order would therefore give different numbers from posting by date.
        const int64_t id = line(-day, QString("l%1").arg(day), {}, 6 - day);
        if (day <= 3)
            match(id, rent, {});
    }
    const auto out = run([&](sql::Executor &ex) { return postMatchedBankTxns(ex, db(), bank, std::nullopt); });
    // l1 to l3 have a target and are posted; l4 and l5 have none and are reported as still needing
    // one.
    EXPECT_EQ(out, (BankPostAllOutcome{3, 2}));
    // In date order: the line dated 3 April (l3) took number 1.
    EXPECT_EQ(count("SELECT number FROM vouchers WHERE notes = 'l3'"), 1);
    EXPECT_EQ(count("SELECT number FROM vouchers WHERE notes = 'l1'"), 3);
}

// ---- Undo, delete ------------------------------------------------------------------------------------

TEST_F(BankStore, UndoRemovesVoucherAndEntryKeepsTargetAndFreesTheNumber)
{
    const int64_t id = line(-300, "rent");
    match(id, rent, {});
    post(id);
    // Kept before the undo, which clears the id on the line, so the checks below can still look
    // for the removed voucher.
    const int64_t voucher = *txn(id).voucherId;
    run([&](sql::Executor &ex) { unpostBankTxn(ex, db(), id); });
    const BankTxn back = txn(id);
    EXPECT_EQ(back.status, "pending");
    EXPECT_FALSE(back.voucherId);
    EXPECT_EQ(back.accountHeadId, rent);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE id = ?", {voucher}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ?", {voucher}), 0);
    // The deleted voucher held the highest expense number, so 1 is on offer again, and the repost
    // below takes it.
    EXPECT_EQ(run([&](sql::Executor &ex) { return nextVoucherNumber(ex, db(), "expense"); }), 1);
    post(id);
    EXPECT_EQ(count("SELECT number FROM vouchers"), 1);

    // A voucher deleted elsewhere: undo only resets the line.
    run([&](sql::Executor &ex) { ex.execute("DELETE FROM vouchers"); });
    run([&](sql::Executor &ex) { unpostBankTxn(ex, db(), id); });
    EXPECT_EQ(txn(id).status, "pending");
    run([&](sql::Executor &ex) { unpostBankTxn(ex, db(), 99999); }); // missing: nothing
}

TEST_F(BankStore, DeletingAStatementTakesItsPostedVouchersAndLeavesOtherStatements)
{
    QList<BankRow> rows;
    // The remainder keeps the dates within 1 to 28 April, and the amounts run from -1 to -40, so
    // no two lines are alike.
    for (int i = 0; i < 40; ++i)
        rows << _row(1 + i % 28, -(i + 1), QString("line %1").arg(i));
    const auto statement = import(rows);
    const auto other = import({_row(2, 99, "other statement")});
    const int64_t otherLine = count("SELECT id FROM bank_txns WHERE import_id = ?", {*other.importId});
    match(otherLine, interest, {});
    post(otherLine);
    // Only the first three lines are posted, so the deletion has to deal with posted and pending
    // lines in the same statement.
    const auto ids = run([&](sql::Executor &ex) {
        std::vector<int64_t> out;
        ex.forEachRow("SELECT id FROM bank_txns WHERE import_id = ? ORDER BY id LIMIT 3", {*statement.importId},
                      [&](sql::Statement &st) { out.push_back(st.int64(0)); });
        return out;
    });
    for (const int64_t id : ids) {
        match(id, rent, {});
        post(id);
    }
    // The first figure is the lines already posted, the second all lines of the statement.
    EXPECT_EQ(run([&](sql::Executor &ex) { return bankImportCounts(ex, db(), *statement.importId); }),
              (BankImportCounts{3, 40}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 4);
    run([&](sql::Executor &ex) { deleteBankImport(ex, db(), *statement.importId); });
    // The voucher left over belongs to the other statement, as do the single line and import
    // record counted below.
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_txns"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bank_imports"), 1);
    EXPECT_EQ(txn(otherLine).status, "posted");
}

// ---- Counts and lists ----------------------------------------------------------------------------------

TEST_F(BankStore, CountsPerAccountAndImport)
{
    run([&](sql::Executor &ex) {
        // An account without lines yields zeros when asked for directly, but has no entry in the
        // map by account, so a caller of the map must allow for a missing key.
        EXPECT_EQ(bankTxnCounts(ex, db(), bank), (BankTxnCounts{0, 0, 0}));
        EXPECT_TRUE(bankTxnCountsByAccount(ex, db()).empty());
    });
    const auto first = import({_row(1, 1, "a"), _row(2, 2, "b"), _row(3, -3, "c")});
    import({_row(4, 4, "d")}, cash);
    const int64_t a = count("SELECT MIN(id) FROM bank_txns");
    run([&](sql::Executor &ex) { setBankTxnStatus(ex, db(), a, "ignored"); });
    run([&](sql::Executor &ex) {
        // The figures are ignored, pending and posted lines, in that order: one of the three was
        // set to ignored and two are still pending.
        EXPECT_EQ(bankTxnCounts(ex, db(), bank), (BankTxnCounts{1, 2, 0}));
        const auto all = bankTxnCountsByAccount(ex, db());
        EXPECT_EQ(all.at(bank), (BankTxnCounts{1, 2, 0}));
        EXPECT_EQ(all.at(cash), (BankTxnCounts{0, 1, 0}));
        // Ignored lines still count towards the statement's total, so it stays at 3.
        EXPECT_EQ(bankImportCounts(ex, db(), *first.importId), (BankImportCounts{0, 3}));
        const auto rows = bankImportRows(ex, db(), bank);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].counts, (BankImportCounts{0, 3}));
    });
}

TEST_F(BankStore, LinePagesAreByDateThenIdWithLabels)
{
    import({_row(9, -1, "late"), _row(2, -2, "early"), _row(2, -3, "early too")});
    const int64_t early = count("SELECT id FROM bank_txns WHERE narration = 'early'");
    match(early, {}, acme);
    const int64_t late = count("SELECT id FROM bank_txns WHERE narration = 'late'");
    match(late, rent, {});
    // The line dated 9 April was inserted first but sorts last, so a limit of 2 leaves it out. The
    // two of 2 April share a date and fall back to id order.
    const auto rows = run([&](sql::Executor &ex) { return bankTxnRows(ex, db(), bank, "pending", 2); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].txn.narration, "early");
    EXPECT_EQ(rows[0].matchLabel, "Acme Traders");
    EXPECT_EQ(rows[1].txn.narration, "early too");
    EXPECT_EQ(rows[1].matchLabel, "Not chosen");
    const auto all = run([&](sql::Executor &ex) { return bankTxnRows(ex, db(), bank, "pending", 10); });
    // With room for all three, the late line closes the list, labelled with the name of its ledger
    // since it has no party.
    EXPECT_EQ(all.back().matchLabel, "Office Rent");
}

} // namespace

} // namespace bank_queries_test
