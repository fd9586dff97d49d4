/*
 * Posts journal entries into a temporary database and checks the Tally export made from them, as
 * XML, as JSON and as a file streamed while reading. The fixture's helpers insert parties,
 * accounts, vouchers and entries through the table classes. load() then reads a period into a
 * TallyExportBundle, which buildTallyXml and buildTallyJson turn into text. Rows have to be posted
 * before load() or streamed() is called, and the order of posting matters, because the tests
 * compare ledgers and vouchers by position. Some finished texts also go through outside checkers,
 * so xmllint and python3 must be installed.
 */
#include "data/database/reports/tally_export_queries_worker.h"

#include "core/export/external_tools.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/accounts_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace tally_export_test {

namespace {

// Midnight in local time, the same instant that startOfDay() gives on a day whose clock does not
// skip midnight.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// One journal line for entry(). Either key or account has to be set, since entry() dereferences
// key unchecked when account is empty; if both are set, account wins. The defaults let a test name
// just the fields it needs, with debit and credit left at 0.
struct L
{
    std::optional<QString> key{};       // a system account
    std::optional<int64_t> account{};   // or an account by id
    std::optional<int64_t> party{};
    double debit = 0;
    double credit = 0;
    std::optional<QString> note{};
};

class Tally : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests look up accounts such as "cash" and "sales" by system key without inserting
        // them, so this has to run before any of them posts.
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }
    AppDatabase &db() { return t.db(); }
    // Hands back the callback's own result, so the work is finished when run() returns. That is
    // why the helpers can capture their locals and arguments by reference.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t party(const QString &name, const char *type = "customer")
    {
        PartiesChanges c = PartiesChanges::insert(name);
        c.type = QString::fromLatin1(type);
        return run([&](sql::Executor &ex) { return db().parties().insert(ex, c); });
    }
    int64_t account(const char *code, const QString &name, const char *type, std::optional<QString> group = {},
                    bool bank = false)
    {
        AccountsChanges c = AccountsChanges::insert(code, name, type);
        c.groupName = std::move(group);
        c.isBankAccount = bank;
        return run([&](sql::Executor &ex) { return db().accounts().insert(ex, c); });
    }
    // The id of a system account, for tests that post to it several times. std::get throws when
    // the query does not yield an integer, so a misspelt key ends the test at the lookup.
    int64_t keyed(const char *key)
    {
        return run([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString(key)}));
        });
    }
    int64_t voucher(const char *type, int64_t number, std::optional<QString> docNo = {})
    {
        // Every voucher gets this same date, whatever day its entry is posted on. Tests that care
        // about dates or amounts set them on the entry and its lines.
        VouchersChanges c = VouchersChanges::insert(type, number, at(2025, 4, 10), 0);
        c.docNo = std::move(docNo);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    // Writes an entry as given, balanced or not.
    int64_t entry(const QDate &date, std::vector<L> lines, std::optional<int64_t> voucherId = {},
                  std::optional<QString> narration = {}, std::optional<int64_t> id = {})
    {
        return run([&](sql::Executor &ex) {
            // The entry takes place at 01:00, an hour after the midnight that load() uses as a
            // boundary. An entry on the period's first day is therefore inside it, and one on the
            // end date is outside.
            JournalEntriesChanges e = JournalEntriesChanges::insert(date.startOfDay().addSecs(3600));
            e.voucherId = voucherId;
            e.narration = narration;
            e.createdAt = date.startOfDay();
            // A fixed id is set only when a test needs to know it in advance, as for the number
            // "JE-15"; otherwise the database assigns one.
            if (id)
                e.id = *id;
            const int64_t entryId = db().journalEntries().insert(ex, e);
            for (const L &l : lines) {
                // This already runs inside a run() callback, so the key is looked up with the
                // executor at hand; keyed() would start a second run() from within the first.
                const int64_t accountId = l.account ? *l.account : keyedIn(ex, *l.key);
                JournalLinesChanges c = JournalLinesChanges::insert(entryId, accountId);
                c.partyId = l.party;
                c.debit = l.debit;
                c.credit = l.credit;
                c.note = l.note;
                db().journalLines().insert(ex, c);
            }
            return entryId;
        });
    }
    static int64_t keyedIn(sql::Executor &ex, const QString &key)
    {
        return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {key}));
    }
    // The period includes from and excludes to, so the default covers 1 April 2025 up to and
    // including 31 March 2026.
    TallyExportBundle load(const QDate &from = QDate(2025, 4, 1), const QDate &to = QDate(2026, 4, 1))
    {
        return run([&](sql::Executor &ex) { return loadTallyExport(ex, db(), from.startOfDay(), to.startOfDay()); });
    }
    // Exports into memory and returns the bytes. The period is fixed to load()'s default one,
    // which is what makes the result comparable with a bundle from load() without arguments. The
    // summary is copied out only when the caller passes a pointer.
    QByteArray streamed(TallyFormat format, TallyExportSummary *summary = nullptr)
    {
        return run([&](sql::Executor &ex) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            const TallyExportSummary s =
                writeTallyExport(ex, db(), at(2025, 4, 1), at(2026, 4, 1), format, out);
            if (summary)
                *summary = s;
            return out.data();
        });
    }

    testsupport::TempDatabase t;
};

// The file passes the real consumers: xmllint for the XML, python's json module for the copy.
void expectWellFormed(const QByteArray &bytes, const char *suffix)
{
    // The directory and the file in it are removed when this goes out of scope, so the checker has
    // to finish before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.") + QString::fromLatin1(suffix));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; without it the checker could read a file that is cut
    // short.
    file.close();
    // Any suffix other than "xml" is checked as JSON.
    const bool xml = QByteArray(suffix) == "xml";
    const ToolRun r = xml ? runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path})
                          : runTool(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool"), path});
    // A checker that is not installed fails the test instead of skipping it. ASSERT leaves only
    // this helper, so the calling test carries on with its next line.
    ASSERT_TRUE(r.started) << "the checker could not start";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// The insert sits behind the && and its comma expression yields true, so a name is added the first
// time it is seen and a repeat makes the condition false. EXPECT lets the loop go on and report
// every repeated name.
void expectUniqueMasterNames(const TallyExportBundle &bundle)
{
    QSet<QString> names;
    for (const TallyLedgerMaster &m : bundle.masters)
        EXPECT_TRUE(!names.contains(m.name) && (names.insert(m.name), true)) << m.name.toStdString();
}

// The debtors line carries a party, so the ledger is the party's, "Asha Traders", and no ledger
// for the debtors account appears. In the XML a debit is negative and deemed positive, a credit
// the reverse, so the amounts cancel out: -118 + 100 + 9 + 9 = 0.
TEST_F(Tally, ASaleBecomesOneSalesVoucherWithItsLedgers)
{
    const int64_t asha = party("Asha Traders");
    const int64_t sale = voucher("sale", 1);
    entry(QDate(2025, 4, 10),
          {{.key = QString("debtors"), .party = asha, .debit = 118, .note = QString("Bill 1")},
           {.key = QString("sales"), .credit = 100},
           {.key = QString("output_cgst"), .credit = 9},
           {.key = QString("output_sgst"), .credit = 9}},
          sale, QString("Sale INV-1"));
    const TallyExportBundle bundle = load();
    const QString xml = buildTallyXml(bundle);
    // The whole text is compared, so order, line breaks and the two decimals all count. Ledgers
    // come in order of first use and precede the voucher that refers to them. The line note "Bill
    // 1" appears only in the JSON.
    EXPECT_EQ(xml.toStdString(),
              "<ENVELOPE>\n"
              "<HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n"
              "<BODY><IMPORTDATA>\n"
              "<REQUESTDESC><REPORTNAME>All Masters</REPORTNAME></REQUESTDESC>\n"
              "<REQUESTDATA>\n"
              "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<LEDGER NAME=\"Asha Traders\" ACTION=\"Create\">\n"
              "<NAME>Asha Traders</NAME>\n<PARENT>Sundry Debtors</PARENT>\n<ISBILLWISEON>Yes</ISBILLWISEON>\n"
              "</LEDGER>\n</TALLYMESSAGE>\n"
              "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<LEDGER NAME=\"Sales\" ACTION=\"Create\">\n"
              "<NAME>Sales</NAME>\n<PARENT>Sales Accounts</PARENT>\n<ISBILLWISEON>No</ISBILLWISEON>\n"
              "</LEDGER>\n</TALLYMESSAGE>\n"
              "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<LEDGER NAME=\"Output CGST\" ACTION=\"Create\">\n"
              "<NAME>Output CGST</NAME>\n<PARENT>Duties &amp; Taxes</PARENT>\n<ISBILLWISEON>No</ISBILLWISEON>\n"
              "</LEDGER>\n</TALLYMESSAGE>\n"
              "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<LEDGER NAME=\"Output SGST\" ACTION=\"Create\">\n"
              "<NAME>Output SGST</NAME>\n<PARENT>Duties &amp; Taxes</PARENT>\n<ISBILLWISEON>No</ISBILLWISEON>\n"
              "</LEDGER>\n</TALLYMESSAGE>\n"
              "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<VOUCHER VCHTYPE=\"Sales\" ACTION=\"Create\">\n"
              "<DATE>20250410</DATE>\n<VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>\n<VOUCHERNUMBER>1</VOUCHERNUMBER>\n"
              "<NARRATION>Sale INV-1</NARRATION>\n<PARTYLEDGERNAME>Asha Traders</PARTYLEDGERNAME>\n"
              "<LEDGERENTRIES.LIST>\n<LEDGERNAME>Asha Traders</LEDGERNAME>\n<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>\n"
              "<AMOUNT>-118.00</AMOUNT>\n</LEDGERENTRIES.LIST>\n"
              "<LEDGERENTRIES.LIST>\n<LEDGERNAME>Sales</LEDGERNAME>\n<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n"
              "<AMOUNT>100.00</AMOUNT>\n</LEDGERENTRIES.LIST>\n"
              "<LEDGERENTRIES.LIST>\n<LEDGERNAME>Output CGST</LEDGERNAME>\n<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n"
              "<AMOUNT>9.00</AMOUNT>\n</LEDGERENTRIES.LIST>\n"
              "<LEDGERENTRIES.LIST>\n<LEDGERNAME>Output SGST</LEDGERNAME>\n<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n"
              "<AMOUNT>9.00</AMOUNT>\n</LEDGERENTRIES.LIST>\n"
              "</VOUCHER>\n</TALLYMESSAGE>\n"
              "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n");
    expectWellFormed(xml.toUtf8(), "xml");

    // ordered_json keeps keys in the order they were written and compares them that way, so moving
    // a key fails the test while a change of white space does not.
    const auto json = nlohmann::ordered_json::parse(buildTallyJson(bundle).toStdString());
    const auto expected = nlohmann::ordered_json::parse(R"({
      "note": "Plain readable copy of a Tally export — import the .xml file into Tally (Alt+O -> Import -> Transactions); this JSON is not Tally's own import schema.",
      "period": {"from": "2025-04-01", "to": "2026-04-01"},
      "ledgersToCreate": [
        {"name": "Asha Traders", "parent": "Sundry Debtors"}, {"name": "Sales", "parent": "Sales Accounts"},
        {"name": "Output CGST", "parent": "Duties & Taxes"}, {"name": "Output SGST", "parent": "Duties & Taxes"}],
      "vouchers": [{"date": "2025-04-10", "voucherType": "Sales", "voucherNumber": "1", "narration": "Sale INV-1",
        "party": "Asha Traders", "lines": [
          {"ledger": "Asha Traders", "type": "debit", "amount": 118.0, "note": "Bill 1"},
          {"ledger": "Sales", "type": "credit", "amount": 100.0},
          {"ledger": "Output CGST", "type": "credit", "amount": 9.0},
          {"ledger": "Output SGST", "type": "credit", "amount": 9.0}]}]
    })");
    EXPECT_EQ(json, expected) << json.dump(2);
    expectWellFormed(buildTallyJson(bundle).toUtf8(), "json");
}

// A party and an account share the name "Rent", and three parties are called "Ravi". The first
// ledger used keeps the plain name, a later one gets " #" and its id, and if that is taken too, a
// further " (2)".
TEST_F(Tally, EveryLedgerGetsANameOfItsOwn)
{
    const int64_t rentParty = party("Rent");
    const int64_t rentAccount = account("6100", "Rent", "expense", QString("Office"));
    const int64_t ravi1 = party("Ravi");
    // The id the next party is going to get. If ravi1 is 2, this is 3, and the party created with
    // it is named "Ravi #4", which is exactly the fallback name of ravi3, whose id is 4.
    const int64_t ravi2Placeholder = ravi1 + 1;
    const int64_t taken = party(QString("Ravi #%1").arg(ravi2Placeholder + 1)); // already "Ravi #<next id>"
    const int64_t ravi3 = party("Ravi");
    // The clash arises only if the ids are consecutive, so the test stops here when they are not.
    ASSERT_EQ(taken, ravi2Placeholder);
    ASSERT_EQ(ravi3, ravi2Placeholder + 1);
    const int64_t ravi4 = party("Ravi");
    const int64_t sale = voucher("sale", 3);
    entry(QDate(2025, 4, 10), {{.key = QString("debtors"), .party = rentParty, .debit = 10}, {.account = rentAccount, .credit = 10}});
    entry(QDate(2025, 4, 11), {{.key = QString("debtors"), .party = ravi1, .debit = 1}, {.key = QString("sales"), .credit = 1}});
    // The party really named "Ravi #<id>" is posted a day before ravi3, so its name is already in
    // use when ravi3 needs a fallback.
    entry(QDate(2025, 4, 12), {{.key = QString("debtors"), .party = taken, .debit = 1}, {.key = QString("sales"), .credit = 1}});
    entry(QDate(2025, 4, 13), {{.key = QString("debtors"), .party = ravi3, .debit = 1}, {.key = QString("sales"), .credit = 1}}, sale);
    entry(QDate(2025, 4, 14), {{.key = QString("debtors"), .party = ravi4, .debit = 2}, {.key = QString("sales"), .credit = 2}});
    // A second entry for ravi3 has to find the name chosen on 13 April again and not be given a
    // new one.
    entry(QDate(2025, 4, 15), {{.key = QString("debtors"), .party = ravi3, .debit = 5}, {.key = QString("sales"), .credit = 5}});
    const TallyExportBundle bundle = load();
    expectUniqueMasterNames(bundle);
    QStringList names;
    for (const TallyLedgerMaster &m : bundle.masters)
        names << m.name;
    const QString n3 = QString("Ravi #%1 (2)").arg(ravi3);
    // Seven ledgers, in order of first use: the second "Rent" is the account, and "Sales" follows
    // the first "Ravi" because both come from the entry of 11 April.
    EXPECT_EQ(names, (QStringList{"Rent", QString("Rent #%1").arg(rentAccount), "Ravi", "Sales",
                                  QString("Ravi #%1").arg(ravi3), n3, QString("Ravi #%1").arg(ravi4)}));
    ASSERT_EQ(bundle.vouchers.size(), 6u);
    EXPECT_EQ(bundle.vouchers[0].lines[1].ledger, QString("Rent #%1").arg(rentAccount));
    EXPECT_EQ(bundle.vouchers[3].partyLedger, n3);
    EXPECT_EQ(bundle.vouchers[5].partyLedger, n3); // the same ledger throughout
    EXPECT_EQ(bundle.vouchers[5].lines[0].ledger, n3);
    expectWellFormed(buildTallyXml(bundle).toUtf8(), "xml");
}

// The difference is debit minus credit, so a negative figure means too little debit. A difference
// of 0.01 is still exported, 0.02 is not.
TEST_F(Tally, UnbalancedEntriesAreLeftOutWithTheirMessage)
{
    const int64_t cash = keyed("cash"), sales = keyed("sales");
    const int64_t off2 = entry(QDate(2025, 4, 10), {{.account = cash, .debit = 100.02}, {.account = sales, .credit = 100}});
    // In doubles 100.01 - 100 comes out slightly above 0.01, so a bare comparison with 0.01 would
    // wrongly drop this entry.
    entry(QDate(2025, 4, 11), {{.account = cash, .debit = 100.01}, {.account = sales, .credit = 100}});
    const int64_t under = entry(QDate(2025, 4, 12), {{.account = cash, .debit = 95}, {.account = sales, .credit = 100}});
    entry(QDate(2025, 4, 13), {{.account = cash, .debit = 0}, {.account = sales, .credit = 0}}); // nothing to export
    const TallyExportBundle bundle = load();
    // The entry with only zero amounts is missing from this list as well as from the vouchers: it
    // balances, but has nothing to carry over.
    EXPECT_EQ(bundle.skippedUnbalancedEntries,
              (std::vector<QString>{QString("Entry #%1 on 2025-04-10 (off by 0.02)").arg(off2),
                                    QString("Entry #%1 on 2025-04-12 (off by -5.00)").arg(under)}));
    ASSERT_EQ(bundle.vouchers.size(), 1u);
    EXPECT_EQ(bundle.vouchers[0].date, QDate(2025, 4, 11));
    ASSERT_EQ(bundle.masters.size(), 2u); // the ledgers of left-out entries are created all the same
    const auto json = nlohmann::ordered_json::parse(buildTallyJson(bundle).toStdString());
    EXPECT_EQ(json["skippedUnbalancedEntries"].size(), 2u);
}

TEST_F(Tally, GroupsOfPartiesAndAccounts)
{
    // The group follows from the party's type alone. A party that is both customer and supplier
    // goes under the debtors.
    EXPECT_EQ(TallyJournalPass::_partyParentGroup(QString("both")), "Sundry Debtors");
    EXPECT_EQ(TallyJournalPass::_partyParentGroup(QString("customer")), "Sundry Debtors");
    EXPECT_EQ(TallyJournalPass::_partyParentGroup(QString("supplier")), "Sundry Creditors");
    struct Case
    {
        const char *type;
        std::optional<QString> group, key;
        bool bank;
        const char *expected;
    };
    // The rows pin down which input wins. The bank flag beats the group, as in "Loans" with bank
    // set, and a known key beats it too, as in "cash" within "Current Assets". A key without a
    // rule of its own, such as "stock", leaves the choice to type and group. "Indirect" contains
    // "direct", so a plain substring search would misplace "Indirect Income"; "DIRECT sales" shows
    // that case does not matter. An unknown type ends up in "Current Assets".
    const Case cases[] = {
        {"asset", QString("Current Assets"), QString("cash"), false, "Cash-in-Hand"},
        {"asset", {}, QString("bank"), false, "Bank Accounts"},
        {"liability", QString("Loans"), {}, true, "Bank Accounts"},
        {"liability", {}, QString("input_igst"), false, "Duties & Taxes"},
        {"equity", {}, QString("opening_equity"), false, "Capital Account"},
        {"income", {}, QString("sales_return"), false, "Sales Accounts"},
        {"expense", {}, QString("purchase_return"), false, "Purchase Accounts"},
        {"asset", {}, QString("debtors"), false, "Sundry Debtors"},
        {"liability", {}, QString("creditors"), false, "Sundry Creditors"},
        {"income", QString("Indirect Income"), {}, false, "Indirect Incomes"},
        {"income", QString("Direct Income"), {}, false, "Direct Incomes"},
        {"income", QString("DIRECT sales"), {}, false, "Direct Incomes"},
        {"income", {}, {}, false, "Indirect Incomes"},
        {"expense", QString("Office"), {}, false, "Indirect Expenses"},
        {"expense", QString("direct Expenses"), QString("direct_labour"), false, "Direct Expenses"},
        {"asset", QString("Fixed Assets"), {}, false, "Fixed Assets"},
        {"asset", QString("Current Assets"), QString("stock"), false, "Current Assets"},
        {"liability", QString("Loans"), {}, false, "Loans (Liability)"},
        {"liability", QString("Duties"), {}, false, "Current Liabilities"},
        {"equity", QString("Capital"), {}, false, "Capital Account"},
        {"odd", {}, {}, false, "Current Assets"},
    };
    // EXPECT together with the printed type, group and key lets one run show every row that fails.
    for (const Case &c : cases)
        EXPECT_EQ(TallyJournalPass::_accountParentGroup(c.type, c.group, c.key, c.bank), c.expected)
            << c.type << " " << c.group.value_or("-").toStdString() << " " << c.key.value_or("-").toStdString();

    const int64_t both = party("Both Ways", "both"), supplier = party("Mill", "supplier");
    entry(QDate(2025, 4, 10), {{.key = QString("debtors"), .party = both, .debit = 5}, {.key = QString("creditors"), .party = supplier, .credit = 5}});
    const TallyExportBundle bundle = load();
    ASSERT_EQ(bundle.masters.size(), 2u);
    EXPECT_EQ(bundle.masters[0], (TallyLedgerMaster{"Both Ways", "Sundry Debtors"}));
    EXPECT_EQ(bundle.masters[1], (TallyLedgerMaster{"Mill", "Sundry Creditors"}));
    EXPECT_EQ(bundle.vouchers[0].partyLedger, "Both Ways"); // the first line naming a party
}

// The document number comes first, so "A/12" is used and not 5. Without one, or with an empty one,
// the voucher's number is used, as 7 and 9 show. An entry without a voucher is numbered "JE-" plus
// its own id.
TEST_F(Tally, VoucherTypesAndNumbers)
{
    const int64_t cash = keyed("cash"), sales = keyed("sales");
    const auto balanced = [&](const QDate &date, std::optional<int64_t> voucherId, std::optional<int64_t> id = {}) {
        return entry(date, {{.account = cash, .debit = 1}, {.account = sales, .credit = 1}}, voucherId, {}, id);
    };
    balanced(QDate(2025, 4, 1), voucher("sale", 5, QString("A/12")));
    balanced(QDate(2025, 4, 2), voucher("purchase_return", 7));
    // Covers two fallbacks at once: an empty document number counts as none, and "production" has
    // no Tally type of its own and becomes a Journal.
    balanced(QDate(2025, 4, 3), voucher("production", 9, QString("")));
    balanced(QDate(2025, 4, 4), std::nullopt, int64_t(15)); // an opening balance or a manual journal
    balanced(QDate(2025, 4, 5), voucher("expense", 2));
    const TallyExportBundle bundle = load();
    std::vector<std::pair<QString, QString>> got;
    for (const TallyVoucher &v : bundle.vouchers)
        got.emplace_back(v.voucherType, v.voucherNumber);
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{
                       {"Sales", "A/12"}, {"Debit Note", "7"}, {"Journal", "9"}, {"Journal", "JE-15"}, {"Payment", "2"}}));
    EXPECT_EQ(TallyJournalPass::_tallyVoucherType(QString("payment_in")), "Receipt");
    EXPECT_EQ(TallyJournalPass::_tallyVoucherType(QString("income")), "Receipt");
    EXPECT_EQ(TallyJournalPass::_tallyVoucherType(QString("sales_return")), "Credit Note");
    EXPECT_EQ(TallyJournalPass::_tallyVoucherType(QString("payment_out")), "Payment");
    EXPECT_EQ(TallyJournalPass::_tallyVoucherType(std::nullopt), "Journal");
}

TEST_F(Tally, TextIsEscapedInTheXmlAndPlainInTheJson)
{
    // The text already contains "&amp;", which has to be escaped again to "&amp;amp;"; left alone,
    // a parser would hand back a bare "&".
    const QString odd = QString::fromUtf8("R&D <\"Q\"> 'x' &amp; \xe2\x82\xb9");
    const int64_t p = party(odd);
    // The literal is split because a \x escape takes in every hex digit that follows, and the B
    // and a of "Bank" are hex digits. "feed" below is split off for the same reason.
    const int64_t bank = account("1020", QString::fromUtf8("Imported\x0c" "Bank"), "asset", {}, true);
    const int64_t sale = voucher("sale", 1, QString("A&B/1"));
    // XML 1.0 does not allow the control characters 0x0c and 0x01, not even as character
    // references, so they have to be dropped. A tab is allowed and stays.
    entry(QDate(2025, 4, 10), {{.key = QString("debtors"), .party = p, .debit = 10}, {.account = bank, .credit = 10}},
          sale, QString("Line\x0c" "feed\x01 kept\ttab"));
    entry(QDate(2025, 4, 11), {{.account = bank, .debit = 3}, {.key = QString("sales"), .credit = 3}}, std::nullopt,
          QString(""));
    const TallyExportBundle bundle = load();
    const QString xml = buildTallyXml(bundle);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("<NAME>R&amp;D &lt;&quot;Q&quot;&gt; &apos;x&apos; &amp;amp; \xe2\x82\xb9</NAME>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<LEDGER NAME=\"R&amp;D &lt;&quot;Q&quot;&gt; &apos;x&apos; &amp;amp;"));
    EXPECT_TRUE(xml.contains("<VOUCHERNUMBER>A&amp;B/1</VOUCHERNUMBER>"));
    EXPECT_TRUE(xml.contains("<NAME>ImportedBank</NAME>")); // the form feed dropped
    EXPECT_TRUE(xml.contains(QString("<NARRATION>Linefeed kept\ttab</NARRATION>"))) << xml.toStdString();
    EXPECT_EQ(xml.count("<NARRATION>"), 1); // the empty narration writes no line
    expectWellFormed(xml.toUtf8(), "xml");

    const auto json = nlohmann::ordered_json::parse(buildTallyJson(bundle).toStdString());
    EXPECT_EQ(QString::fromStdString(json["ledgersToCreate"][0]["name"].get<std::string>()), odd);
    EXPECT_EQ(json["vouchers"][0]["voucherNumber"], "A&B/1");
    // An absent value leaves its key out altogether instead of writing null or an empty string.
    // This entry has an empty narration and no line with a party.
    EXPECT_FALSE(json["vouchers"][1].contains("narration"));
    EXPECT_FALSE(json["vouchers"][1].contains("party"));
    expectWellFormed(buildTallyJson(bundle).toUtf8(), "json");
}

// Tally reads the file with an XML parser: line breaks in a name or a narration must come back as typed, in the
// master's NAME attribute as in the elements.
TEST_F(Tally, LineBreaksComeBackFromTheXmlAsTyped)
{
    // An XML parser turns a raw "\r\n" or "\r" into "\n", and within an attribute it turns tabs
    // and line breaks into spaces. These characters survive only when written as character
    // references.
    const QString name = QString("Shop 5\r\nMain\tRoad");
    const QString narration = QString("two\r\nlines\rend");
    const int64_t p = party(name);
    entry(QDate(2025, 4, 10), {{.key = QString("debtors"), .party = p, .debit = 5}, {.key = QString("sales"), .credit = 5}},
          voucher("sale", 1), narration);
    const QString xml = buildTallyXml(load());
    expectWellFormed(xml.toUtf8(), "xml");

    QStringList ledgerAttributes, names, narrations, partyLedgers;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Only the attribute is read here and the reader stays inside the element, so the NAME
        // child is reached on a later turn. readElementText() would fail on LEDGER because it has
        // child elements.
        if (reader.name() == QLatin1String("LEDGER"))
            ledgerAttributes << reader.attributes().value("NAME").toString();
        else if (reader.name() == QLatin1String("NAME"))
            names << reader.readElementText();
        else if (reader.name() == QLatin1String("NARRATION"))
            narrations << reader.readElementText();
        else if (reader.name() == QLatin1String("PARTYLEDGERNAME"))
            partyLedgers << reader.readElementText();
    }
    // atEnd() is also true after a parse error, so without this check a file that breaks off early
    // would look fully read.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The lists also hold the "Sales" ledger, hence contains(); the party ledger and the narration
    // occur once and are compared exactly.
    EXPECT_TRUE(ledgerAttributes.contains(name));
    EXPECT_TRUE(names.contains(name));
    EXPECT_EQ(partyLedgers, QStringList{name});
    EXPECT_EQ(narrations, QStringList{narration});
}

// These need no database, so the fixture is not used. A tiny negative amount must not keep its
// sign as "-0.00", large amounts have no thousands separators, and a year below 1000 is padded, so
// 987 becomes "0987".
TEST(TallyText, AmountsAndDates)
{
    EXPECT_EQ(_xmlAmount(-118), "-118.00");
    EXPECT_EQ(_xmlAmount(0.005), "0.01");
    EXPECT_EQ(_xmlAmount(-0.001), "0.00");
    EXPECT_EQ(_xmlAmount(1234567.891), "1234567.89");
    EXPECT_EQ(_tallyDate(QDate(987, 3, 4)), "09870304");
}

// The XML keeps its envelope around an empty REQUESTDATA. The JSON keeps both lists as empty
// arrays but omits the key for skipped entries, and its "to" is the excluded end date as passed
// in.
TEST_F(Tally, AnEmptyPeriod)
{
    const TallyExportBundle bundle = load();
    EXPECT_EQ(buildTallyXml(bundle).toStdString(),
              "<ENVELOPE>\n<HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n<BODY><IMPORTDATA>\n"
              "<REQUESTDESC><REPORTNAME>All Masters</REPORTNAME></REQUESTDESC>\n<REQUESTDATA>\n"
              "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n");
    const auto json = nlohmann::ordered_json::parse(buildTallyJson(bundle).toStdString());
    EXPECT_TRUE(json["ledgersToCreate"].empty());
    EXPECT_TRUE(json["vouchers"].empty());
    EXPECT_FALSE(json.contains("skippedUnbalancedEntries"));
    EXPECT_EQ(json["period"]["to"], "2026-04-01");
    expectWellFormed(buildTallyXml(bundle).toUtf8(), "xml");
}

TEST_F(Tally, OnlyThePeriodsEntriesAreRead)
{
    // The four amounts, 1 to 4, tell the entries apart: 2 and 3 lie on the first and last day of
    // June, 1 and 4 on the days just outside.
    const int64_t cash = keyed("cash"), sales = keyed("sales");
    entry(QDate(2025, 5, 31), {{.account = cash, .debit = 1}, {.account = sales, .credit = 1}});
    entry(QDate(2025, 6, 1), {{.account = cash, .debit = 2}, {.account = sales, .credit = 2}});
    entry(QDate(2025, 6, 30), {{.account = cash, .debit = 3}, {.account = sales, .credit = 3}});
    entry(QDate(2025, 7, 1), {{.account = cash, .debit = 4}, {.account = sales, .credit = 4}});
    const TallyExportBundle bundle = load(QDate(2025, 6, 1), QDate(2025, 7, 1));
    ASSERT_EQ(bundle.vouchers.size(), 2u);
    // The amount in the bundle is positive even though this is a debit line; the minus sign
    // appears only in the XML.
    EXPECT_EQ(bundle.vouchers[0].lines[0].amount, 2);
    EXPECT_EQ(bundle.vouchers[1].lines[0].amount, 3);
}

// The file written while reading is byte for byte the text of the loaded bundle, in both forms and in the
// corners of the JSON layout (no vouchers, skipped entries, notes).
TEST_F(Tally, TheStreamedFileIsTheBuiltText)
{
    // Reads the same database both ways, so it can be repeated as rows are added. The trace names
    // the stage in any failure, since all stages share these lines.
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        const TallyExportBundle bundle = load();
        TallyExportSummary summary;
        EXPECT_EQ(streamed(TallyFormat::xml, &summary), buildTallyXml(bundle).toUtf8());
        EXPECT_EQ(streamed(TallyFormat::json), buildTallyJson(bundle).toUtf8());
        EXPECT_EQ(summary.vouchers, int(bundle.vouchers.size()));
        EXPECT_EQ(summary.masters, int(bundle.masters.size()));
        EXPECT_EQ(summary.skippedUnbalancedEntries, bundle.skippedUnbalancedEntries);
    };
    check("empty");
    const int64_t cash = keyed("cash"), sales = keyed("sales");
    // Debit 5 against credit 4 is off by 1, so there is a skipped entry but still no voucher. It
    // stays in the database, so the last check has skipped entries and vouchers together.
    entry(QDate(2025, 4, 10), {{.account = cash, .debit = 5}, {.account = sales, .credit = 4}}); // skipped only
    check("only a skipped entry");
    const int64_t p = party(QString::fromUtf8("Ünï \"cødé\""));
    // The entries run from 11 April to 20 May 2025, all within the period. Every debit line has a
    // note, while only odd values of i have a narration, with a line break in it, so vouchers with
    // and without one alternate.
    for (int i = 0; i < 40; ++i)
        entry(QDate(2025, 4, 11).addDays(i),
              {{.key = QString("debtors"), .party = p, .debit = 10.5 + i, .note = QString("n%1").arg(i)},
               {.account = sales, .credit = 10.5 + i}},
              voucher("sale", i + 1), i % 2 ? std::optional<QString>(QString("note %1\n2nd line").arg(i)) : std::nullopt);
    check("many");
}

} // namespace

} // namespace tally_export_test
