/*
 * Runs the posting engine on a temporary database: vouchers and opening balances are written to
 * their tables, posted, and read back as journal lines. Posting a voucher or an opening again
 * replaces its entry, and a rebuild of the whole ledger must give the same entries as posting each
 * one alone. Posting finds its accounts through a cached map of system keys, so a test that moves
 * or removes a key with plain SQL must drop the cache before it posts. Snapshots of the whole
 * journal show that a refused posting or rebuild changes nothing.
 */
#include "data/database/accounting/accounting_queries_worker.h"

#include "core/accounting/chart_of_accounts.h"
#include "core/accounting/system_keys.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/app_settings_table.h"
#include "data/tables/items_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/units_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <type_traits>

namespace accounting_queries_test {

namespace {

// One stored journal line, with its account named by system key (or code when it has none).
struct StoredLine
{
    QString account{};
    std::optional<int64_t> partyId{};
    double debit = 0;
    double credit = 0;
    std::optional<QString> note{};
    // Amounts are compared exactly, so an expected 0.13 has to be the same double that was stored.
    bool operator==(const StoredLine &) const = default;
};

// GoogleTest finds this function through the namespace of StoredLine and uses it to print failed
// comparisons, so the two must stay in the same namespace.
void PrintTo(const StoredLine &l, std::ostream *os)
{
    *os << "{" << l.account.toStdString() << (l.partyId ? " party " + std::to_string(*l.partyId) : "") << " Dr "
        << l.debit << " Cr " << l.credit << (l.note ? " \"" + l.note->toStdString() + "\"" : "") << "}";
}

// The debit comes before the credit. A null note becomes nullopt, which is how a NULL column is
// read back.
StoredLine _l(const char *account, double dr, double cr, std::optional<int64_t> party = {}, const char *note = nullptr)
{
    return {QString::fromUtf8(account), party, dr, cr,
            note ? std::optional<QString>(QString::fromUtf8(note)) : std::nullopt};
}

// A fixed day keeps the results independent of the clock, and later dates are made from it with
// addDays.
const QDateTime kDay(QDate(2025, 6, 1), QTime(10, 0));

// The voucher columns these tests set, with the table's defaults.
struct VoucherFields
{
    std::optional<int64_t> partyId{};
    double subtotal = 0;
    double taxAmount = 0;
    double amountPaid = 0;
    std::optional<QString> notes{};
    QString status = "active";
};

// The group is given as text without a link, which is enough for moneyAccounts to judge the
// account by.
AccountsChanges _account(const char *code, const char *name, std::optional<QString> groupName,
                           std::optional<QString> systemKey = {}, bool bank = false)
{
    AccountsChanges c = AccountsChanges::insert(code, name, "asset");
    c.groupName = groupName;
    c.systemKey = systemKey;
    c.isBankAccount = bank;
    return c;
}

// Storing a voucher and posting it are separate steps here, so a test can change rows in between
// or post the same voucher twice.
class Books : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            // One item serves all voucher lines, since a line needs an item id.
            itemId = db().items().insert(ex, ItemsChanges::insert("Widget"));
        });
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t accountId(const char *code)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE code = ?", {QString::fromLatin1(code)}));
        });
    }
    void setSetting(const char *key, const QString &value)
    {
        // An upsert lets a test set the same key again and again, as the one for opening dates
        // does.
        run([&](sql::Executor &ex) { db().appSettings().upsert(ex, AppSettingsChanges::insert(key, value)); });
    }
    int64_t party(const char *name, PartiesChanges rest = {})
    {
        return run([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert(name, rest)); });
    }
    int64_t voucher(const char *type, double total, VoucherFields f = {}, QDateTime date = kDay)
    {
        // The counter is raised before use, so numbers start at 1 and do not repeat within a test,
        // whatever the voucher type.
        VouchersChanges c = VouchersChanges::insert(type, ++number, date, total);
        c.partyId = f.partyId;
        c.subtotal = f.subtotal;
        c.taxAmount = f.taxAmount;
        c.amountPaid = f.amountPaid;
        c.notes = f.notes;
        c.status = f.status;
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    void line(int64_t voucherId, double taxable, double cgst, double sgst, double igst)
    {
        run([&](sql::Executor &ex) {
            // The last figure is the taxable amount with the three taxes added: 100, 9, 9 and 0
            // give 118.
            VoucherLinesChanges c =
                VoucherLinesChanges::insert(voucherId, itemId, 1, taxable, taxable, taxable + cgst + sgst + igst);
            c.cgst = cgst;
            c.sgst = sgst;
            c.igst = igst;
            db().voucherLines().insert(ex, c);
        });
    }
    void post(int64_t voucherId)
    {
        run([&](sql::Executor &ex) { postVoucher(ex, db(), voucherId); });
    }
    // The condition is pasted into the SQL and must hold one placeholder, which takes the id. It
    // can use the aliases l, e and a.
    std::vector<StoredLine> linesWhere(const char *condition, int64_t id)
    {
        return run([&](sql::Executor &ex) {
            std::vector<StoredLine> out;
            // The system key wins over the code, so account 1000 reads as cash, while 2200, which
            // has no key, reads as its code. Lines come back in id order, and the expected lists
            // depend on that order.
            const std::string sql =
                std::string("SELECT COALESCE(a.system_key, a.code), l.party_id, l.debit, l.credit, "
                            "l.note FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                            "JOIN accounts a ON a.id = l.account_id WHERE ") +
                condition + " ORDER BY l.id";
            ex.forEachRow(sql, {id}, [&](sql::Statement &st) {
                out.push_back({st.text(0), st.isNull(1) ? std::nullopt : std::optional<int64_t>(st.int64(1)),
                               st.real(2), st.real(3),
                               st.isNull(4) ? std::nullopt : std::optional<QString>(st.text(4))});
            });
            return out;
        });
    }
    std::vector<StoredLine> voucherLines(int64_t voucherId) { return linesWhere("e.voucher_id = ?", voucherId); }
    // Works for any query that gives a single integer; one test reads an account id through it.
    int64_t count(const char *sql, sql::SqlArgs args = {})
    {
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql, args)); });
    }
    // Every entry and line with ids, dates and links: equal snapshots mean an untouched journal.
    std::vector<std::vector<sql::SqlValue>> journal()
    {
        return run([&](sql::Executor &ex) {
            std::vector<std::vector<sql::SqlValue>> rows;
            // The left join keeps an entry that has no lines, so a snapshot would also show an
            // entry stripped of them.
            for (const auto &r :
                 ex.select("SELECT e.id, e.date, e.voucher_id, e.party_opening_for, "
                           "e.account_opening_for, e.narration, l.id, l.account_id, l.party_id, l.debit, "
                           "l.credit, l.note FROM journal_entries e LEFT JOIN journal_lines l ON "
                           "l.entry_id = e.id ORDER BY e.id, l.id")) {
                std::vector<sql::SqlValue> values;
                for (size_t i = 0; i < r.size(); ++i)
                    values.push_back(r.at(i));
                rows.push_back(values);
            }
            return rows;
        });
    }
    std::map<int64_t, double> balances()
    {
        return run([&](sql::Executor &ex) {
            std::map<int64_t, double> out;
            // Rounding removes the tiny differences that adding in another order leaves behind,
            // and adding 0.0 turns a negative zero into a plain one.
            ex.forEachRow("SELECT account_id, ROUND(SUM(debit - credit), 2) FROM journal_lines GROUP BY account_id", {},
                          [&](sql::Statement &st) { out[st.int64(0)] = st.real(1) + 0.0; });
            return out;
        });
    }

    testsupport::TempDatabase t;
    int64_t itemId = 0;
    int64_t number = 0;
};

TEST_F(Books, NewCompanyGetsTheDefaultChartAndUnitsOnce)
{
    EXPECT_EQ(count("SELECT COUNT(*) FROM account_groups"), 11);
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 37);
    EXPECT_EQ(count("SELECT COUNT(*) FROM units"), 27);
    const auto accounts = run([&](sql::Executor &ex) { return db().accounts().select(ex, "ORDER BY id"); });
    const auto groups = run([&](sql::Executor &ex) { return db().accountGroups().select(ex, "ORDER BY id"); });
    ASSERT_EQ(accounts.size(), defaultChart().size());
    // Rows in id order are compared with the seed table position by position, so the chart has to
    // be inserted in its own order.
    for (size_t i = 0; i < accounts.size(); ++i) {
        const SeedAccount &seed = defaultChart()[i];
        const Account &a = accounts[i];
        EXPECT_EQ(a.code, seed.code);
        EXPECT_EQ(a.name, QString::fromUtf8(seed.name));
        EXPECT_EQ(a.type, accountTypeName(seed.type));
        EXPECT_EQ(a.systemKey, seed.systemKey ? std::optional<QString>(*seed.systemKey) : std::nullopt);
        EXPECT_EQ(a.isBankAccount, a.code == "1010") << a.code.toStdString();
        EXPECT_TRUE(a.active);
        EXPECT_EQ(a.openingBalance, 0);
        // The link and the text are stored separately, so the group found by id must carry the
        // name held as text, and its type must be that of the account.
        const auto group =
            std::find_if(groups.begin(), groups.end(), [&](const AccountGroup &g) { return g.id == a.groupId; });
        ASSERT_NE(group, groups.end());
        EXPECT_EQ(group->name, a.groupName.value_or(""));
        EXPECT_EQ(group->type, a.type);
    }
    EXPECT_EQ(groups.front().name, "Current Assets");
    EXPECT_EQ(groups.back().name, "Indirect Expenses");
    EXPECT_EQ(accounts[23].code, "5050"); // before 5010
    EXPECT_EQ(accounts[36].code, "5210");
    const auto units = run([&](sql::Executor &ex) { return db().units().select(ex, "ORDER BY id"); });
    EXPECT_EQ(units.front().code, "PCS");
    EXPECT_EQ(units[2].uqc, "KGS-KILOGRAMS");
    EXPECT_EQ(units.back().sortOrder, 26);
    EXPECT_EQ(units.back().code, "OTH");
    // Only 20 of the 37 accounts have a system key.
    EXPECT_EQ(run([&](sql::Executor &ex) { return systemAccounts(ex, db()).size(); }), 20);

    // Seeding again writes nothing, even when the only account left is inactive.
    run([&](sql::Executor &ex) {
        ex.execute("DELETE FROM accounts WHERE code <> '1400'");
        ex.execute("UPDATE accounts SET active = 0");
        // False reports that no chart was seeded.
        EXPECT_FALSE(ensureChartOfAccounts(ex, db()));
        ensureUnits(ex, db());
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM units"), 27);
    EXPECT_EQ(count("SELECT COUNT(*) FROM account_groups"), 11);
}

TEST_F(Books, HeaderTaxSplitsByPlaceOfSupplyAndLineFiguresWin)
{
    // The company's state is 29. A party in the same state gets its tax split into CGST and SGST,
    // and a party in another state gets IGST.
    setSetting("state_code", "29");
    const int64_t local = party("Local", {.stateCode = QString("29")});
    // No state code: its GSTIN's first two digits say Maharashtra.
    const int64_t away = party("Away", {.gstin = QString("27AAAPL1234C1ZE")});

    // Half of 0.25 is 0.125, and each half is posted as 0.13. The credits then come to 10.26
    // against a debit of 10.25, so a round off debit of 0.01 closes the gap.
    const int64_t halves = voucher("sale", 10.25, {.partyId = local, .subtotal = 10.0, .taxAmount = 0.25});
    const int64_t inter = voucher("sale", 118, {.partyId = away, .subtotal = 100.0, .taxAmount = 18.0});
    // Without a party there is no state to compare, so the tax is split as local, and the total
    // goes to cash.
    const int64_t walkIn = voucher("sale", 118, {.subtotal = 100.0, .taxAmount = 18.0});
    // The header figures disagree with the lines on purpose. The two lines give 200 of sales with
    // 18 and 18 of tax, which are posted in place of 999 and 50. The split on the lines also
    // stands, although this party is in another state.
    const int64_t withLines = voucher("sale", 236, {.partyId = away, .subtotal = 999.0, .taxAmount = 50.0});
    line(withLines, 100, 9, 9, 0);
    line(withLines, 100, 9, 9, 0);
    for (int64_t id : {halves, inter, walkIn, withLines})
        post(id);

    EXPECT_EQ(voucherLines(halves),
              (std::vector<StoredLine>{_l("debtors", 10.25, 0, local), _l("sales", 0, 10), _l("output_cgst", 0, 0.13),
                                       _l("output_sgst", 0, 0.13), _l("round_off", 0.01, 0, {}, "Round off")}));
    EXPECT_EQ(voucherLines(inter),
              (std::vector<StoredLine>{_l("debtors", 118, 0, away), _l("sales", 0, 100), _l("output_igst", 0, 18)}));
    EXPECT_EQ(voucherLines(walkIn), (std::vector<StoredLine>{_l("cash", 118, 0), _l("sales", 0, 100),
                                                             _l("output_cgst", 0, 9), _l("output_sgst", 0, 9)}));
    EXPECT_EQ(voucherLines(withLines), (std::vector<StoredLine>{_l("debtors", 236, 0, away), _l("sales", 0, 200),
                                                                _l("output_cgst", 0, 18), _l("output_sgst", 0, 18)}));
}

TEST_F(Books, PostingReplacesTheEntryAndSkipsWhatDoesNotPost)
{
    const int64_t customer = party("Asha Traders");
    const int64_t bank = accountId("1010");
    const int64_t cash = accountId("1000");
    const int64_t sale = voucher("sale", 1000, {.partyId = customer, .subtotal = 1000.0, .notes = QString("Diwali")});
    run([&](sql::Executor &ex) {
        // The payments are inserted in reverse, so that their id order and their sort order
        // disagree.
        VoucherPaymentsChanges second = VoucherPaymentsChanges::insert(sale, bank, 300);
        second.sortOrder = 2;
        VoucherPaymentsChanges first = VoucherPaymentsChanges::insert(sale, cash, 200);
        first.sortOrder = 1;
        db().voucherPayments().insert(ex, second);
        db().voucherPayments().insert(ex, first);
    });
    post(sale);
    post(sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ?", {sale}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ? AND narration = 'Diwali'", {sale}), 1);
    // Split lines settle in their sort order.
    EXPECT_EQ(
        voucherLines(sale),
        (std::vector<StoredLine>{_l("debtors", 1000, 0, customer), _l("sales", 0, 1000),
                                 _l("cash", 200, 0, {}, "Received against bill"), _l("debtors", 0, 200, customer),
                                 _l("bank", 300, 0, {}, "Received against bill"), _l("debtors", 0, 300, customer)}));

    // Neither a quotation nor an unknown voucher id raises an error or writes anything, so the
    // sale's entry is still the only one.
    const int64_t quote = voucher("quotation", 500, {.partyId = customer});
    post(quote);
    post(987654);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 1);

    run([&](sql::Executor &ex) { ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = ?", {sale}); });
    // Posting a cancelled voucher removes its entry and writes no new one. The line count shows
    // that the lines went with it.
    post(sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_lines"), 0);
}

TEST_F(Books, WriterRefusesLinesWithoutAccountAndUnbalancedEntries)
{
    // The receipt is posted while it still has its party, so there is an earlier entry for the
    // refusal to preserve.
    const int64_t receipt = voucher("payment_in", 100, {.partyId = party("Asha")});
    post(receipt);
    const auto before = journal();

    // The receipt loses its party and has no head account: the re-posting is refused and the previous entry
    // stays as it was, neither deleted nor replaced by one side.
    run([&](sql::Executor &ex) { ex.execute("UPDATE vouchers SET party_id = NULL WHERE id = ?", {receipt}); });
    EXPECT_THROW(post(receipt), JournalEntryError);
    run([&](sql::Executor &ex) {
        Posting dr, cr;
        dr.systemKey = "cash";
        dr.debit = 100;
        cr.systemKey = "sales";
        cr.credit = 99.99;
        // 100 against 99.99 leaves a gap of one hundredth, which is already enough for a refusal.
        EXPECT_THROW(_writeEntry(ex, db(), kDay, std::nullopt, {dr, cr}), JournalEntryError);
        // An empty list of postings is not an error: nothing is written, and no id is returned.
        EXPECT_EQ(_writeEntry(ex, db(), kDay, std::nullopt, {}), std::nullopt);
    });
    EXPECT_EQ(journal(), before);
}

TEST_F(Books, MissingSystemAccountsAreRecreatedFromTheDefaultChart)
{
    run([&](sql::Executor &ex) {
        // Sales Return loses its key while keeping code 4050; Opening Balance Equity is gone altogether.
        ex.execute("UPDATE accounts SET system_key = NULL WHERE code = '4050'");
        ex.execute("DELETE FROM accounts WHERE code = '3100'");
        // Plain SQL does not touch the cached map, so without this call posting could still use
        // the accounts as they were before.
        _invalidateAccountCache(db());
    });
    const int64_t ret = voucher("sales_return", 100, {.partyId = party("P"), .subtotal = 100.0});
    // Posting needs the key sales_return, finds no account that holds it, and creates one from the
    // default chart.
    post(ret);
    const auto recreated =
        run([&](sql::Executor &ex) { return db().accounts().selectOne(ex, "WHERE system_key = 'sales_return'"); });
    ASSERT_TRUE(recreated);
    // 4050 is taken, so the key is joined on with a hyphen and the result is cut:
    // 4050-sales_return becomes 4050-sales_r.
    EXPECT_EQ(recreated->code, "4050-sales_r"); // codes hold 12 characters
    EXPECT_EQ(recreated->name, "Sales Return");
    EXPECT_EQ(recreated->groupName, "Direct Income");
    // The new account gets its group as text only, without a link.
    EXPECT_EQ(recreated->groupId, std::nullopt);

    // With both the seeded code and the cut code taken, the first free numbered code is used.
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE accounts SET system_key = NULL WHERE code = '4050-sales_r'");
        _invalidateAccountCache(db());
    });
    post(ret);
    // Numbering starts at 2, so the first code tried in this form is 4050-2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE code = '4050-2' AND system_key = 'sales_return'"), 1);

    // The opening needs Opening Balance Equity for its other side. The code 3100 became free when
    // that account was deleted, so it comes back unchanged.
    const int64_t opening = party("Opening", {.openingBalance = 100.0});
    run([&](sql::Executor &ex) { postPartyOpening(ex, db(), opening); });
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE code = '3100' AND system_key = 'opening_equity' AND name = "
                    "'Opening Balance Equity'"),
              1);

    const int64_t accountsBefore = count("SELECT COUNT(*) FROM accounts");
    run([&](sql::Executor &ex) {
        // The default chart has no petty_cash, so there is nothing to create an account from. The
        // call throws with the key in its message, and the count below shows that no account was
        // added.
        SystemAccountMap map = systemAccounts(ex, db());
        try {
            _ensureSystemAccount(ex, db(), "petty_cash", map);
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error &e) {
            EXPECT_NE(std::string(e.what()).find("\"petty_cash\""), std::string::npos) << e.what();
        }
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), accountsBefore);
}

TEST_F(Books, AccountChangesAreSeenAfterTheCacheIsDropped)
{
    const int64_t sale = voucher("sale", 50, {.subtotal = 50.0});
    post(sale); // fills the cache
    // The key cash moves from account 1000 to the new Till. The old account must give it up first,
    // and the cache is dropped after both changes so that the next posting reads them.
    const int64_t till = run([&](sql::Executor &ex) {
        ex.execute("UPDATE accounts SET system_key = NULL WHERE system_key = 'cash'");
        const int64_t id = db().accounts().insert(ex, _account("1001", "Till", std::nullopt, QString("cash")));
        _invalidateAccountCache(db());
        return id;
    });
    post(sale);
    // Account 1000 no longer has a key, so a posting that still went there would read back as 1000
    // and not as cash.
    EXPECT_EQ(voucherLines(sale).front(), _l("cash", 50, 0));
    EXPECT_EQ(count("SELECT l.account_id FROM journal_lines l WHERE l.debit = 50"), till);
}

TEST_F(Books, OpeningBalancesPostAgainstOpeningEquity)
{
    // A positive party balance becomes a debit to debtors, and a negative one a credit to
    // creditors for the amount without its sign. Opening equity takes the other side each time.
    const int64_t owes = party("Owes Us", {.openingBalance = 2500.0});
    const int64_t owed = party("We Owe", {.openingBalance = -2500.0});
    const int64_t equity = accountId("3100");
    const int64_t bank = accountId("1010");
    const int64_t loan = accountId("2200");
    const int64_t furniture = accountId("1400");
    run([&](sql::Executor &ex) {
        // An account's side follows its type and sign: 10000 on the bank, an asset, is a debit;
        // 50000 on the loan, a liability, is a credit; and -300 on the furniture turns into a
        // credit of 300. The furniture account is inactive and is posted all the same.
        ex.execute("UPDATE accounts SET opening_balance = 10000 WHERE id = ?", {bank});
        ex.execute("UPDATE accounts SET opening_balance = 50000 WHERE id = ?", {loan});
        ex.execute("UPDATE accounts SET opening_balance = -300, active = 0 WHERE id = ?", {furniture});
        // Opening equity would have to be posted against itself, so its own balance of 777 gives
        // no entry.
        ex.execute("UPDATE accounts SET opening_balance = 777 WHERE id = ?", {equity});
        for (int64_t id : {owes, owed})
            postPartyOpening(ex, db(), id);
        for (int64_t id : {bank, loan, furniture, equity})
            postAccountOpening(ex, db(), id);
    });
    EXPECT_EQ(linesWhere("e.party_opening_for = ?", owes),
              (std::vector<StoredLine>{_l("debtors", 2500, 0, owes), _l("opening_equity", 0, 2500)}));
    EXPECT_EQ(linesWhere("e.party_opening_for = ?", owed),
              (std::vector<StoredLine>{_l("creditors", 0, 2500, owed), _l("opening_equity", 2500, 0)}));
    EXPECT_EQ(linesWhere("e.account_opening_for = ?", bank),
              (std::vector<StoredLine>{_l("bank", 10000, 0), _l("opening_equity", 0, 10000)}));
    EXPECT_EQ(linesWhere("e.account_opening_for = ?", loan),
              (std::vector<StoredLine>{_l("2200", 0, 50000), _l("opening_equity", 50000, 0)}));
    EXPECT_EQ(linesWhere("e.account_opening_for = ?", furniture),
              (std::vector<StoredLine>{_l("1400", 0, 300), _l("opening_equity", 300, 0)}));
    EXPECT_TRUE(linesWhere("e.account_opening_for = ?", equity).empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE party_opening_for = ? AND narration = ?",
                    {owes, QStringLiteral("Opening balance — Owes Us")}),
              1);

    // Back to zero removes the entry; a dated setting moves the next posting; an unreadable one falls back.
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE parties SET opening_balance = 0 WHERE id = ?", {owes});
        postPartyOpening(ex, db(), owes);
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE party_opening_for = ?", {owes}), 0);
    const QDateTime april(QDate(2025, 4, 1), QTime(0, 0));
    // A full timestamp and a bare date both give midnight on 1 April. Empty and unreadable texts
    // give nullopt here, which stands for the account's creation time.
    for (const auto &[setting, expected] : std::vector<std::pair<QString, std::optional<QDateTime>>>{
             {"2025-04-01T00:00:00", april}, {"2025-04-01", april}, {"", std::nullopt}, {"1st April", std::nullopt}}) {
        setSetting("opening_balance_date", setting);
        const auto [date, createdAt] = run([&](sql::Executor &ex) {
            // Each posting replaces the entry before it, so the row read next was dated under the
            // current setting.
            postAccountOpening(ex, db(), bank);
            const auto e = db().journalEntries().selectOne(ex, "WHERE account_opening_for = ?", {bank});
            return std::pair(e->date, db().accounts().byId(ex, bank)->createdAt);
        });
        EXPECT_EQ(date, expected.value_or(createdAt)) << setting.toStdString();
    }
}

TEST_F(Books, MoneyAccountsAndAccountById)
{
    auto codes = [&] {
        std::vector<QString> out;
        for (const Account &a : run([&](sql::Executor &ex) { return moneyAccounts(ex, db()); }))
            out.push_back(a.code);
        return out;
    };
    EXPECT_EQ(codes(), (std::vector<QString>{"1000", "1010"}));
    run([&](sql::Executor &ex) {
        // The text Current Assets lets 1020 in, and Fixed Assets keeps 1420 out. The bank flag
        // lets 1430 in whatever its group, but it does not help 1000-cash, which is made inactive.
        db().accounts().insert(ex, _account("1020", "Cash Box 2", QString("Current Assets")));
        db().accounts().insert(ex, _account("1420", "Locker", QString("Fixed Assets")));
        db().accounts().insert(ex, _account("1430", "Deposit Bank", QString("Fixed Assets"), std::nullopt, true));
        db().accounts().insert(ex, _account("1000-cash", "Old Bank", std::nullopt, std::nullopt, true));
        ex.execute("UPDATE accounts SET active = 0 WHERE code = '1000-cash'");
    });
    EXPECT_EQ(codes(), (std::vector<QString>{"1000", "1010", "1020", "1430"}));
    EXPECT_EQ(run([&](sql::Executor &ex) { return accountById(ex, db(), 424242); }), std::nullopt);
    // The first account seeded into the empty table has id 1.
    EXPECT_EQ(run([&](sql::Executor &ex) { return accountById(ex, db(), 1)->code; }), "1000");
}

// The id members stay 0 until fill has run, so each test calls it before anything else.
class Rebuild : public Books
{
protected:
    // A small company: openings, dated vouchers (entered out of date order), and a manual journal.
    // Everything is posted one by one, as the forms do, so a rebuild is compared with single postings.
    void fill()
    {
        setSetting("state_code", "29");
        // The customer is in the company's state, while the supplier's state comes from a GSTIN
        // that starts with 27, so the books hold both kinds of tax split.
        customer = party("Asha", {.stateCode = QString("29"), .openingBalance = 1500.0});
        supplier = party("Bharat",
                         {.gstin = QString("27AAAPL1234C1ZE"), .type = QString("supplier"), .openingBalance = -800.0});
        const int64_t bank = accountId("1010");
        const int64_t rent = accountId("5100");
        run([&](sql::Executor &ex) { ex.execute("UPDATE accounts SET opening_balance = 5000 WHERE id = ?", {bank}); });
        // The header leaves subtotal and tax at 0, so this posting depends on the line below: 1000
        // with 90 and 90 makes 1180.
        later = voucher("sale", 1180, {.partyId = customer, .amountPaid = 500.0}, kDay.addDays(5));
        line(later, 1000, 90, 90, 0);
        // Stored after the sale above but dated five days before it, so order by id and order by
        // date differ.
        earlier = voucher("purchase", 590, {.partyId = supplier, .subtotal = 500.0, .taxAmount = 90.0}, kDay);
        split = voucher("sale", 300, {.partyId = customer, .subtotal = 300.0}, kDay.addDays(2));
        // The cancelled expense and the sales order are sent to posting with the rest and must
        // leave no entry.
        const int64_t cancelled = voucher("expense", 100, {.status = QString("cancelled")}, kDay);
        const int64_t order = voucher("sales_order", 100, {.partyId = customer}, kDay);
        run([&](sql::Executor &ex) {
            // This payment of 120 is stored first but has sort order 1. The payment of 80 keeps
            // the default of 0, so it settles first.
            VoucherPaymentsChanges second = VoucherPaymentsChanges::insert(split, bank, 120);
            second.sortOrder = 1;
            db().voucherPayments().insert(ex, second);
            db().voucherPayments().insert(ex, VoucherPaymentsChanges::insert(split, bank, 80));
            postAccountOpening(ex, db(), bank);
            for (int64_t id : {customer, supplier})
                postPartyOpening(ex, db(), id);
            for (int64_t id : {later, earlier, split, cancelled, order})
                postVoucher(ex, db(), id);
            Posting dr, cr;
            dr.accountId = rent;
            dr.debit = 1200;
            cr.systemKey = "cash";
            cr.credit = 1200;
            // The returned id is empty when there are no postings, and here there are two, so it
            // can be dereferenced. The entry belongs to no voucher or opening, and that makes it a
            // manual journal.
            manual = *_writeEntry(ex, db(), kDay, QString("Rent for June"), {dr, cr});
        });
    }
    // The journal's indexes as the schema holds them (name and definition), which a rebuild sets aside and makes
    // again.
    std::vector<std::vector<sql::SqlValue>> journalIndexes()
    {
        return run([&](sql::Executor &ex) {
            std::vector<std::vector<sql::SqlValue>> rows;
            // SQLite keeps NULL in the sql column for an index it makes itself for a constraint,
            // so the second value of a row may be null.
            for (const auto &r : ex.select("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name IN "
                                           "('journal_entries', 'journal_lines') ORDER BY name"))
                rows.push_back({r.at(0), r.at(1)});
            return rows;
        });
    }
    int64_t customer = 0, supplier = 0, later = 0, earlier = 0, split = 0, manual = 0;
};

TEST_F(Rebuild, KeepsManualJournalsAndRecreatesTheRestInOrder)
{
    fill();
    const auto balancesBefore = balances();
    const auto manualBefore = linesWhere("e.id = ?", manual);
    std::vector<std::vector<StoredLine>> vouchersBefore;
    for (int64_t id : {later, earlier, split})
        vouchersBefore.push_back(voucherLines(id));
    // One bank opening, two party openings, three vouchers and the manual journal.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries"), 7);
    const auto indexesBefore = journalIndexes();
    // Without a minimum, two empty lists would count as equal in the check after the rebuild.
    ASSERT_GE(indexesBefore.size(), 5u);
    run([&](sql::Executor &ex) { rebuildLedger(ex, db()); });

    EXPECT_EQ(journalIndexes(), indexesBefore);

    // Equal balances could hide two mistakes that cancel out, so the lines of each voucher are
    // compared as well.
    EXPECT_EQ(balances(), balancesBefore);
    EXPECT_EQ(linesWhere("e.id = ?", manual), manualBefore);
    EXPECT_EQ(voucherLines(later), vouchersBefore[0]);
    EXPECT_EQ(voucherLines(earlier), vouchersBefore[1]);
    EXPECT_EQ(voucherLines(split), vouchersBefore[2]);
    EXPECT_EQ(voucherLines(split)[2], _l("bank", 80, 0, {}, "Received against bill")); // sort order 0 first
    // The manual entry keeps its id and still has no owner. Empty owner columns are what set it
    // apart from the entries that a rebuild writes again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE id = ? AND voucher_id IS NULL AND party_opening_for "
                    "IS NULL AND account_opening_for IS NULL",
                    {manual}),
              1);
    // The engine's entries in id order: account opening, party openings, then vouchers by date.
    const auto owners = run([&](sql::Executor &ex) {
        std::vector<QString> out;
        ex.forEachRow("SELECT CASE WHEN account_opening_for IS NOT NULL THEN 'a' || account_opening_for "
                      "WHEN party_opening_for IS NOT NULL THEN 'p' || party_opening_for "
                      "ELSE 'v' || voucher_id END FROM journal_entries WHERE id <> ? ORDER BY id",
                      {manual}, [&](sql::Statement &st) { out.push_back(st.text(0)); });
        return out;
    });
    // The sale called later was stored before the other two vouchers but has the last date, so it
    // comes at the end.
    EXPECT_EQ(owners, (std::vector<QString>{"a" + QString::number(accountId("1010")), "p" + QString::number(customer),
                                            "p" + QString::number(supplier), "v" + QString::number(earlier),
                                            "v" + QString::number(split), "v" + QString::number(later)}));
    // The purchase has its tax of 90 in the header only. With the supplier in state 27 and the
    // company in 29, the whole 90 is debited to one account and is not split into two halves of
    // 45.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                    "WHERE e.voucher_id = ? AND l.account_id = ? AND l.debit = 90",
                    {earlier, accountId("1320")}), // the supplier's GSTIN is of another state
              1);
}

TEST_F(Rebuild, FailurePartWayLeavesTheJournalAsItWas)
{
    fill();
    // Dated last, so the rebuild has re-posted everything else when this receipt with no account fails.
    voucher("payment_in", 100, {}, kDay.addDays(30));
    // The snapshot is taken once the failing receipt is stored but not posted, so it holds just
    // what has to be there after the failure.
    const auto before = journal();
    const auto indexesBefore = journalIndexes();
    try {
        run([&](sql::Executor &ex) { rebuildLedger(ex, db()); });
        FAIL() << "the rebuild should have been refused";
    } catch (const JournalEntryError &e) {
        // The message names the voucher, so the accountant can find and mend it.
        EXPECT_NE(std::string(e.what()).find("payment_in"), std::string::npos) << e.what();
    }
    EXPECT_EQ(journal(), before);
    // The indexes are set aside during a rebuild, so a failed one has to bring them back along
    // with the rows.
    EXPECT_EQ(journalIndexes(), indexesBefore);
}

// Every entry posting owns, by its owner ("v12", "p3", "a7"): its date and narration, then its lines in order.
std::map<QString, std::vector<std::vector<sql::SqlValue>>> _engineEntries(testsupport::TempDatabase &t)
{
    return t.sync([&](sql::Executor &ex) {
        // Entry and line ids are kept out of the result, because a replaced entry can get new ones
        // without any change in what it says.
        std::map<QString, std::vector<std::vector<sql::SqlValue>>> out;
        int64_t entry = -1;
        // The WHERE clause leaves out manual journals, which have no owner, so the CASE can take
        // any row that reaches its ELSE as an account opening.
        for (const auto &r : ex.select(
                 "SELECT e.id, CASE WHEN e.voucher_id IS NOT NULL THEN 'v' || e.voucher_id WHEN e.party_opening_for "
                 "IS NOT NULL THEN 'p' || e.party_opening_for ELSE 'a' || e.account_opening_for END, e.date, "
                 "e.narration, l.account_id, l.party_id, l.debit, l.credit, l.note FROM journal_entries e JOIN "
                 "journal_lines l ON l.entry_id = e.id WHERE e.voucher_id IS NOT NULL OR e.party_opening_for IS NOT "
                 "NULL OR e.account_opening_for IS NOT NULL ORDER BY e.id, l.id")) {
            // If an owner had two entries, both would be gathered under its one key, and the
            // second would show up as extra rows in the comparison.
            auto &rows = out[std::get<QString>(r.at(1))];
            // Rows are ordered by entry id, so a change of id marks a new entry. Its date and
            // narration go in first as a row of two values, and each of its lines then adds a row
            // of five. No entry has the id -1, so the first row opens an entry as well.
            if (std::get<int64_t>(r.at(0)) != entry) {
                entry = std::get<int64_t>(r.at(0));
                rows.push_back({r.at(2), r.at(3)});
            }
            rows.push_back({r.at(4), r.at(5), r.at(6), r.at(7), r.at(8)});
        }
        return out;
    });
}

// Generated books hold every posting type, header-only taxes, split payments, cancellations and documents: a
// rebuild writes for each voucher and each opening exactly the entry that posting it on its own writes.
TEST(RebuildGeneratedBooks, WritesWhatPostingEachOnItsOwnWrites)
{
    testsupport::TempDatabase t;
    // Filling ends with a rebuild.
    t.sync([&](sql::Executor &ex) { fillSyntheticBooks(ex, t.db(), {.vouchers = 800, .parties = 30, .items = 20}); });
    const auto rebuilt = _engineEntries(t);
    // Not all of the 800 vouchers post, since some are cancelled or are only documents. The bound
    // makes sure that there is still plenty to compare.
    ASSERT_GT(rebuilt.size(), 700u);
    t.sync([&](sql::Executor &ex) {
        // Accounts, parties and vouchers are taken in the order a rebuild uses, though vouchers go
        // by id here and not by date. Each id is posted, even one with no opening balance or a
        // cancelled voucher, for which nothing may be written.
        for (const char *table : {"accounts", "parties", "vouchers"}) {
            // The ids are collected first, so that reading the table is finished before posting
            // starts to write.
            std::vector<int64_t> ids;
            ex.forEachRow(std::string("SELECT id FROM ") + table + " ORDER BY id", {},
                          [&](sql::Statement &st) { ids.push_back(st.int64(0)); });
            for (const int64_t id : ids) {
                // The name is a plain character pointer, and comparing it with a std::string
                // compares the text and not the addresses.
                if (table == std::string("accounts"))
                    postAccountOpening(ex, t.db(), id);
                else if (table == std::string("parties"))
                    postPartyOpening(ex, t.db(), id);
                else
                    postVoucher(ex, t.db(), id);
            }
        }
    });
    // The owners are the keys of the map, so an entry that exists on one side only fails the check
    // just as a changed line does.
    EXPECT_EQ(_engineEntries(t), rebuilt);
}

TEST(AccountingReady, RebuildsOnlyBooksWithVouchersAndNoEntries)
{
    testsupport::TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        // Units and chart are seeded separately, so that the first call to ensureAccountingReady
        // already finds a voucher waiting.
        ensureUnits(ex, t.db());
        ensureChartOfAccounts(ex, t.db());
        // Plain SQL stores the voucher without posting it, which gives books with a voucher and an
        // empty journal. That is the state in which the next call rebuilds.
        ex.execute("INSERT INTO vouchers (type, number, date, total, subtotal) VALUES ('sale', 1, 0, 10, 10)");
        ensureAccountingReady(ex, t.db());
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM journal_entries")), 1);

        // The journal now has an entry, so this second voucher does not set off a rebuild. It
        // stays unposted, and the count stays at 1.
        ex.execute("INSERT INTO vouchers (type, number, date, total, subtotal) VALUES ('sale', 2, 0, 20, 20)");
        ensureAccountingReady(ex, t.db());
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM journal_entries")), 1);
    });
}

} // namespace

} // namespace accounting_queries_test
