/*
 * Builds small sets of books, splits them at the start of a financial year, and checks that the
 * new book opens where the old one stood. The YearSplit fixture fills a company, lets
 * CompanyManager::splitFinancialYear make its successor, then opens the databases one after the
 * other to compare balances, stock, groups, settings and logins. Other tests break the split off
 * at named steps through a hook and look at the registry and folders left behind. YearSplitCarry
 * needs no company: it calls readFinancialYearCarry on scrambled vouchers and holds the figures
 * against plain queries by date.
 */
#include "core/format/money.h"
#include "core/invoice/series.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/company/year_split_queries_worker.h"
#include "data/database/reports/statement_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/sample_books.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace year_split_test {

using testsupport::FakeClock;

namespace {

// Ten in the morning keeps a voucher clear of the split, which falls at midnight, so the day alone
// decides on which side it lies.
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); }

// Acme Traders in its first year, split at 1 April 2025: a customer who owes 500 (a cancelled sale and a sale
// after the split do not count), a supplier owed 300, a paid expense, a production run, a three-level group
// tree beside an orphan group and a cycle, two logins, a logo and a series.
class YearSplit : public ::testing::Test
{
protected:
    QTemporaryDir documents;
    FakeClock clock{QDateTime(QDate(2025, 4, 2), QTime(9, 0))};
    CompanyManager manager{documents.path(), clock};
    CompanyInfo old;
    const QDateTime split = QDateTime(QDate(2025, 4, 1), QTime(0, 0));

    struct Ids
    {
        // Row ids noted by fill(), since vouchers and lines refer to parties and items by id. They
        // are 0 until SetUp has run.
        int64_t customer = 0, supplier = 0, cloth = 0, thread = 0, kurta = 0, leaf = 0, orphanAccount = 0;
    } ids;

    void SetUp() override
    {
        old = manager.createCompany(QStringLiteral("Acme Traders"));
        auto db = AppDatabase::open(old.dbPath);
        db->runSync([&](sql::Executor &ex) { fill(ex, *db); });
        db->close();
    }

    static int64_t systemAccount(sql::Executor &ex, const char *key)
    {
        return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
    }

    // Writes the voucher row and nothing else. Callers add the lines themselves and pass the id to
    // postVoucher later if the voucher is meant to reach the ledgers.
    int64_t voucher(sql::Executor &ex, AppDatabase &db, const char *type, int64_t number, const QDateTime &date,
                    double total, std::optional<int64_t> party, double paid = 0, bool cancelled = false,
                    std::optional<int64_t> account = std::nullopt)
    {
        VouchersChanges v = VouchersChanges::insert(QString::fromLatin1(type), number, date, total);
        v.partyId = party;
        v.subtotal = total;
        v.amountPaid = paid;
        v.accountId = account;
        // Cash is named when something is paid or when the voucher has an account of its own, as
        // the expense does. An unpaid sale or purchase leaves the field unset.
        if (paid > 0 || account)
            v.paymentAccountId = std::optional<int64_t>(systemAccount(ex, "cash"));
        if (cancelled)
            v.status = QStringLiteral("cancelled");
        const int64_t id = db.vouchers().insert(ex, v);
        return id;
    }
    void line(sql::Executor &ex, AppDatabase &db, int64_t voucherId, int64_t item, double qty, double rate)
    {
        db.voucherLines().insert(ex, VoucherLinesChanges::insert(voucherId, item, qty, rate, qty * rate, qty * rate));
    }

    void fill(sql::Executor &ex, AppDatabase &db)
    {
        ensureAccountingReady(ex, db);
        saveSetting(ex, db, "business_name", "Acme Traders");
        saveSetting(ex, db, "invoice_start_number", "1");
        // A remembered sign-in must not be carried into the new book, while the seen tip below
        // must be, so the two give the test one setting of each kind.
        saveSetting(ex, db, "session_user_id", "1");
        saveSetting(ex, db, "tip_seen_dashboard", "1");
        saveLogo(ex, db, QByteArray("PNGDATA"));
        InvoiceSeries retail;
        retail.id = "r1";
        retail.name = "Retail";
        retail.prefix = "RT";
        // 40 shows which way the numbering went: it stays 40 when a split continues the numbers
        // and becomes 1 when it restarts them.
        retail.nextNumber = 40;
        saveSetting(ex, db, "invoice_series_json", encodeInvoiceSeries({retail}));

        db.users().insert(ex, [] {
            UsersChanges c = UsersChanges::insert("asha", "Asha", "hash-owner");
            c.role = QStringLiteral("owner");
            c.active = true;
            return c;
        }());
        db.users().insert(ex, [] {
            UsersChanges c = UsersChanges::insert("ravi", "Ravi", "hash-cashier");
            c.role = QStringLiteral("cashier");
            c.active = false;
            return c;
        }());

        // Groups: Top > Middle > Leaf, an orphan and a pair that are each other's parent.
        const auto group = [&](const char *name, std::optional<int64_t> parent) {
            AccountGroupsChanges c = AccountGroupsChanges::insert(QString::fromLatin1(name), "asset");
            c.parentId = parent;
            return db.accountGroups().insert(ex, c);
        };
        const int64_t top = group("Top", std::nullopt);
        const int64_t middle = group("Middle", top);
        ids.leaf = group("Leaf", middle);
        ex.execute("PRAGMA foreign_keys = OFF");
        const int64_t orphan = group("Orphan", 9999);
        // Neither group can name the other before both have ids, so the first starts without a
        // parent and the update below closes the ring.
        const int64_t loopA = group("Loop A", std::nullopt);
        const int64_t loopB = group("Loop B", loopA);
        ex.execute("UPDATE account_groups SET parent_id = ? WHERE id = ?", {loopB, loopA});
        ex.execute("PRAGMA foreign_keys = ON");
        {
            AccountsChanges c = AccountsChanges::insert("9001", "Shop Deposit", "asset");
            c.groupId = std::optional<int64_t>(ids.leaf);
            c.groupName = std::optional<QString>("Leaf");
            c.active = true;
            db.accounts().insert(ex, c);
            // Its opening is dated 1 January 2025, before the split, so the 100 belongs in the
            // carried balance even though its group is not carried.
            AccountsChanges o = AccountsChanges::insert("9002", "Old Loan", "liability");
            o.groupId = std::optional<int64_t>(orphan);
            o.groupName = std::optional<QString>("Orphan");
            o.active = true;
            o.openingBalance = 100.0;
            o.createdAt = at(2025, 1, 1);
            ids.orphanAccount = db.accounts().insert(ex, o);
            postAccountOpening(ex, db, ids.orphanAccount);
        }

        ids.customer = db.parties().insert(ex, PartiesChanges::insert("Customer", [] {
                                               PartiesChanges c;
                                               c.type = QStringLiteral("customer");
                                               return c;
                                           }()));
        ids.supplier = db.parties().insert(ex, PartiesChanges::insert("Supplier", [] {
                                               PartiesChanges c;
                                               c.type = QStringLiteral("supplier");
                                               return c;
                                           }()));
        const auto item = [&](const char *name, double opening) {
            ItemsChanges c = ItemsChanges::insert(QString::fromLatin1(name));
            c.unit = QStringLiteral("PCS");
            c.openingStock = opening;
            return db.items().insert(ex, c);
        };
        ids.cloth = item("Cloth", 10);
        ids.thread = item("Thread", 2);
        ids.kurta = item("Kurta", 0);

        // Vouchers listed here are posted at the end. The cancelled sale and the production runs
        // stay out, yet the former still uses up number 57 and the first run still moves stock.
        std::vector<int64_t> posted;
        // Purchase of 5 cloth from the supplier, unpaid: 300.
        int64_t v = voucher(ex, db, "purchase", 1, at(2025, 2, 1), 300, ids.supplier);
        line(ex, db, v, ids.cloth, 5, 60);
        posted.push_back(v);
        // Sales numbered 56 and 57 before the split (57 cancelled), 58 after it.
        v = voucher(ex, db, "sale", 56, at(2025, 3, 10), 500, ids.customer);
        // 3 pieces at 500 / 3 bring the line to the voucher's total of 500.
        line(ex, db, v, ids.cloth, 3, 500.0 / 3);
        posted.push_back(v);
        v = voucher(ex, db, "sale", 57, at(2025, 3, 20), 200, ids.customer, 0, true);
        line(ex, db, v, ids.cloth, 2, 100);
        // This sale is posted like the earlier one, so its date alone keeps the 100 out of the
        // carried balances.
        v = voucher(ex, db, "sale", 58, at(2025, 4, 5), 100, ids.customer);
        line(ex, db, v, ids.cloth, 1, 100);
        posted.push_back(v);
        // An expense of 50 paid in cash, against the first expense account.
        const int64_t rent = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE type = 'expense' AND system_key IS NULL ORDER BY code LIMIT 1"));
        posted.push_back(voucher(ex, db, "expense", 1, at(2025, 3, 1), 50, std::nullopt, 50, false, rent));
        // A production run before the split makes 4 kurtas from 1 thread; a cancelled one counts nothing.
        v = voucher(ex, db, "production", 1, at(2025, 3, 15), 0, std::nullopt);
        db.productionLines().insert(ex, ProductionLinesChanges::insert(v, ids.kurta, "output", 4));
        db.productionLines().insert(ex, ProductionLinesChanges::insert(v, ids.thread, "input", 1));
        v = voucher(ex, db, "production", 2, at(2025, 3, 16), 0, std::nullopt, 0, true);
        db.productionLines().insert(ex, ProductionLinesChanges::insert(v, ids.kurta, "output", 9));
        // Posting waits until here, so each voucher already has its lines in place.
        for (int64_t id : posted)
            postVoucher(ex, db, id);
    }

    // Every account's balance on its own side before `asOf`, by code.
    static std::map<QString, double> balancesByCode(const QString &path, const std::optional<QDateTime> &asOf)
    {
        auto db = AppDatabase::open(path);
        std::map<QString, double> out;
        db->runSync([&](sql::Executor &ex) {
            for (const TrialBalanceRow &row : trialBalance(ex, *db, asOf)) {
                // Assets and expenses grow by debits and the other types by credits. Taking the
                // difference that way round makes a normal balance positive: a liability credited
                // 100 gives 100, not -100.
                const bool debitSide = row.type == AccountType::asset || row.type == AccountType::expense;
                out[row.code] = debitSide ? row.debit - row.credit : row.credit - row.debit;
            }
        });
        db->close();
        return out;
    }

    // Runs f on a database opened for this one call. The result is taken out before the database
    // is closed, so f must return data of its own and nothing that refers to the executor or the
    // database.
    template <class F> static auto read(const QString &path, F f)
    {
        auto db = AppDatabase::open(path);
        auto result = db->runSync([&](sql::Executor &ex) { return f(ex, *db); });
        db->close();
        return result;
    }

    static QString setting(const QString &path, const char *key)
    {
        return read(path, [key](sql::Executor &ex, AppDatabase &db) {
            return readSetting(ex, db, QString::fromLatin1(key)).value_or(QStringLiteral("<none>"));
        });
    }
};

TEST_F(YearSplit, CarriesEveryBalanceIntoALinkedNewBook)
{
    // The same counts are taken again after the split, so a row added to or removed from the old
    // book would show.
    const auto before = read(old.dbPath, [](sql::Executor &ex, AppDatabase &db) { return testsupport::rowCounts(db, ex); });
    // Cut off at the split, so sale 58 is not among the figures that the new book has to match.
    const auto oldBalances = balancesByCode(old.dbPath, split);

    const FinancialYearSplitResult result = manager.splitFinancialYear("2025-26", false, old, split);
    EXPECT_EQ(result.company.name, "Acme Traders (2025-26)");
    EXPECT_EQ(result.company.previousCompanyId, old.id);
    EXPECT_EQ(result.company.fyLabel, "2025-26");
    const QList<CompanyInfo> listed = manager.listCompanies();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].previousCompanyId, old.id);
    EXPECT_EQ(listed[1].fyLabel, "2025-26");

    // The old book is only read; its copy is kept among its backups.
    EXPECT_EQ(read(old.dbPath, [](sql::Executor &ex, AppDatabase &db) { return testsupport::rowCounts(db, ex); }), before);
    EXPECT_EQ(QDir(QFileInfo(old.dbPath).dir().filePath("backups")).entryList({"manual-*.sqlite"}).size(), 1);

    const QString path = result.company.dbPath;
    const auto parties = read(path, [](sql::Executor &ex, AppDatabase &db) {
        std::map<QString, double> out;
        for (const Party &p : db.parties().select(ex))
            out[p.name] = p.openingBalance;
        return out;
    });
    // The sign tells the direction: the customer who owes 500 opens at 500, the supplier who is
    // owed 300 at -300. Comparing whole maps also rejects an extra party.
    EXPECT_EQ(parties, (std::map<QString, double>{{"Customer", 500}, {"Supplier", -300}}));

    // Every asset, liability and equity ledger starts where the old one stood; debtors and creditors are not
    // doubled by the party openings. Income and expense start at 0 and the year's profit joins capital.
    const auto fresh = balancesByCode(path, std::nullopt);
    // Types and keys are read from the new book and looked up by code, since ids may differ
    // between the two databases. A missing code makes at() throw, so the loops below also check
    // that each old account arrived.
    const auto types = read(path, [](sql::Executor &ex, AppDatabase &db) {
        std::map<QString, std::pair<QString, QString>> out;
        for (const Account &a : db.accounts().select(ex))
            out[a.code] = {a.type, a.systemKey.value_or("")};
        return out;
    });
    double profit = 0;
    for (const auto &[code, balance] : oldBalances) {
        const auto &[type, key] = types.at(code);
        if (type == "income")
            profit += balance;
        else if (type == "expense")
            profit -= balance;
    }
    // Sale 56 brings 500, the purchase costs 300 and the expense 50, so a profit of 150 has to
    // join capital.
    EXPECT_NEAR(profit, 500 - 300 - 50, 1e-9);
    for (const auto &[code, balance] : oldBalances) {
        const auto &[type, key] = types.at(code);
        SCOPED_TRACE(code.toStdString() + " " + key.toStdString());
        if (key == "opening_equity")
            continue;
        if (type == "income" || type == "expense")
            EXPECT_NEAR(fresh.at(code), 0, 1e-9);
        else if (key == "capital")
            EXPECT_NEAR(fresh.at(code), balance + profit, 1e-9);
        else
            EXPECT_NEAR(fresh.at(code), balance, 1e-9);
    }
    EXPECT_NEAR(fresh.at("9002"), 100, 1e-9); // a liability credited 100 carries 100

    // Stock: cloth 10 + 5 - 3 (the cancelled sale and the later one do not count); the run's output opens
    // with its made quantity and its input is used up; the cancelled run counts nothing.
    const auto stock = read(path, [](sql::Executor &ex, AppDatabase &db) {
        std::map<QString, double> out;
        for (const Item &i : db.items().select(ex))
            out[i.name] = i.openingStock;
        return out;
    });
    // Thread opened with 2 and gave 1 to the run; Kurta opened with 0 and gained 4, without the 9
    // of the cancelled run.
    EXPECT_EQ(stock, (std::map<QString, double>{{"Cloth", 12}, {"Kurta", 4}, {"Thread", 1}}));

    // Groups: the three-level tree keeps its shape; the orphan and the cycle are left out, and their account
    // arrives without a group but with its group name.
    const auto groups = read(path, [](sql::Executor &ex, AppDatabase &db) {
        // Parents are compared by name, because ids belong to one database. The names are gathered
        // in a first pass, so a child may come before its parent, and names.at() throws if a
        // parent id points at no group.
        std::map<QString, QString> parentOf;
        std::map<int64_t, QString> names;
        const auto all = db.accountGroups().select(ex);
        for (const AccountGroup &g : all)
            names[g.id] = g.name;
        for (const AccountGroup &g : all)
            parentOf[g.name] = g.parentId ? names.at(*g.parentId) : QString();
        return parentOf;
    });
    EXPECT_EQ(groups.at("Leaf"), "Middle");
    EXPECT_EQ(groups.at("Middle"), "Top");
    EXPECT_EQ(groups.at("Top"), "");
    EXPECT_FALSE(groups.contains("Orphan"));
    EXPECT_FALSE(groups.contains("Loop A"));
    const auto oldLoan = read(path, [](sql::Executor &ex, AppDatabase &db) {
        return *db.accounts().selectOne(ex, "WHERE code = '9002'");
    });
    EXPECT_FALSE(oldLoan.groupId.has_value());
    EXPECT_EQ(oldLoan.groupName, "Orphan");
    // Dated at the split and no longer at 1 January, so the carried opening stands at the first
    // moment of the new year.
    EXPECT_EQ(oldLoan.createdAt, split);

    // Settings and numbering: the logo and series arrive; the remembered sign-in does not; sales continue
    // after the cancelled 57; the logins come across with their roles and hashes.
    EXPECT_EQ(setting(path, "invoice_start_number"), "58");
    EXPECT_EQ(setting(path, "tip_seen_dashboard"), "1");
    EXPECT_EQ(setting(path, "session_user_id"), "<none>");
    // A start number is the highest number before the split plus one: sales reached 57, which
    // gives 58, and purchases 1, which gives 2. A type without vouchers gets no setting at all.
    EXPECT_EQ(setting(path, "purchase_start_number"), "2");
    EXPECT_EQ(setting(path, "sales_return_start_number"), "<none>");
    EXPECT_EQ(read(path, [](sql::Executor &ex, AppDatabase &db) { return readLogo(ex, db); }), QByteArray("PNGDATA"));
    EXPECT_EQ(decodeInvoiceSeries(setting(path, "invoice_series_json")).at(0).nextNumber, 40);
    const auto users = read(path, [](sql::Executor &ex, AppDatabase &db) { return db.users().select(ex, "ORDER BY id"); });
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].passwordHash, "hash-owner");
    EXPECT_EQ(users[0].role, "owner");
    EXPECT_EQ(users[1].role, "cashier");
    EXPECT_FALSE(users[1].active);

    EXPECT_EQ(result.summary, (FinancialYearSplitSummary{int(oldBalances.size()), 2, 3}));
}

TEST_F(YearSplit, RestartingSetsEverySeriesAndStartNumberToOne)
{
    const FinancialYearSplitResult result = manager.splitFinancialYear("2025-26", true, old, split);
    // The types come from the program's own list, so one added there is checked here too. The
    // temporary byte array behind constData() lives until the end of the full expression, which
    // covers the call to setting().
    for (const QString &type : carriedNumberingTypes())
        EXPECT_EQ(setting(result.company.dbPath, startNumberKey(type).toLatin1().constData()), "1") << type.toStdString();
    EXPECT_EQ(decodeInvoiceSeries(setting(result.company.dbPath, "invoice_series_json")).at(0).nextNumber, 1);
}

TEST_F(YearSplit, AFailureLeavesNoNewCompanyBehind)
{
    // Steps that the manager reports to its hook, so the half-made company is at a different stage
    // each time. The loop can go round on one fixture because a failed split has to leave it as it
    // was.
    for (const char *failAt : {"created", "filled", "checked"}) {
        SCOPED_TRACE(failAt);
        manager.setSplitStepHook([failAt](const char *step) {
            if (std::string_view(step) == failAt)
                throw std::runtime_error("disk full");
        });
        EXPECT_THROW(manager.splitFinancialYear("2025-26", false, old, split), std::runtime_error);
        const QList<CompanyInfo> listed = manager.listCompanies();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].id, old.id);
        // The registry alone would not show a folder left over from the attempt, so the root
        // folder is listed as well.
        EXPECT_EQ(QDir(manager.rootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{old.id});
    }
}

// Copies a folder as the disk holds it at that moment, leaving out this process's open-marks: a process that
// is killed leaves its lock files behind, but they no longer count as held.
void _copyAsAKillLeavesIt(const QDir &from, const QDir &to)
{
    QDir().mkpath(to.path());
    // Hidden entries are asked for too, because names that start with a dot are hidden on
    // Unix-like systems and would otherwise be missing from the copy.
    for (const QFileInfo &entry : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            _copyAsAKillLeavesIt(QDir(entry.filePath()), QDir(to.filePath(entry.fileName())));
        else if (!entry.fileName().startsWith(".open-"))
            QFile::copy(entry.filePath(), to.filePath(entry.fileName()));
    }
}

QByteArray _fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(YearSplit, ASplitKilledAtAnyStepLeavesRegistryAndFoldersAsBeforeOnceStartedAgain)
{
    const QByteArray registryBefore = _fileBytes(manager.registryPath());
    for (const char *dieAt : {"created", "filled", "checked"}) {
        SCOPED_TRACE(dieAt);
        QTemporaryDir leftBehind;
        // The process cannot be killed in the middle of its own test, so the hook copies the disk
        // at that step and then throws. The exception lets the live manager clean up for the next
        // round, while the copy keeps the unfinished state.
        manager.setSplitStepHook([&](const char *step) {
            if (std::string_view(step) != dieAt)
                return;
            _copyAsAKillLeavesIt(QDir(manager.rootDir()), QDir(leftBehind.filePath("Companies")));
            throw std::runtime_error("killed");
        });
        EXPECT_THROW(manager.splitFinancialYear("2025-26", false, old, split), std::runtime_error);

        CompanyManager restarted(leftBehind.path(), clock);
        // The comparisons below follow the restarted manager's first use, by which time the
        // leftovers of the split have to be gone from both the registry and the root folder.
        ASSERT_EQ(restarted.listCompanies().size(), 1);
        EXPECT_EQ(_fileBytes(restarted.registryPath()), registryBefore);
        EXPECT_EQ(QDir(restarted.rootDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{old.id});
    }
}

TEST_F(YearSplit, NoBackupNoSplit)
{
    CompanyInfo missing = old;
    // This folder does not exist, so there is no database to back up, and the split must be
    // refused before a new company is made.
    missing.dbPath = QDir(documents.path()).filePath("nowhere/varnelo.sqlite");
    try {
        manager.splitFinancialYear("2025-26", false, missing, split);
        FAIL() << "split started";
    } catch (const SplitNotStartedError &e) {
        EXPECT_STREQ(e.what(), "Could not save a backup first — the split was not started.");
    }
    EXPECT_EQ(manager.listCompanies().size(), 1);
}

// The carried balances read the rows below an id boundary from the indexes and set right the rows on the wrong
// side of it, so books whose ids do not follow their dates are where they could go wrong: vouchers entered
// out of date order, posted in yet another order, an account opening dated after them all, fractional
// quantities, a cancelled sale and a sale at the very moment of the split. Every figure must equal the plain
// reading by date, for splits before everything, between, at a voucher's moment and after everything.
TEST(YearSplitCarry, RowsOutOfDateOrderCountByTheirDates)
{
    testsupport::TempDatabase temp;
    AppDatabase &db = temp.db();
    const QDateTime base(QDate(2025, 1, 1), QTime(9, 30));
    std::vector<QDateTime> moments;
    db.runSync([&](sql::Executor &ex) {
        ensureAccountingReady(ex, db);
        const auto key = [&](const char *k) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(k)}));
        };
        const int64_t cash = key("cash");
        const auto party = [&](const char *name) {
            return db.parties().insert(ex, PartiesChanges::insert(QString::fromLatin1(name), [] {
                PartiesChanges c;
                c.type = QStringLiteral("both");
                c.openingBalance = 12.5;
                return c;
            }()));
        };
        const int64_t parties[] = {party("North"), party("South")};
        const auto item = [&](const char *name, double opening) {
            ItemsChanges c = ItemsChanges::insert(QString::fromLatin1(name));
            c.unit = QStringLiteral("KG");
            c.openingStock = opening;
            return db.items().insert(ex, c);
        };
        const int64_t items[] = {item("Rice", 1.25), item("Dal", 0)};

        const char *types[] = {"sale", "purchase", "payment_in", "sales_return", "quotation", "payment_out",
                               "purchase_return", "production"};
        std::vector<int64_t> ids;
        for (int i = 0; i < 40; ++i) {
            // Days 0..39 in a scrambled order, so neither the vouchers' ids nor the entries' follow the dates.
            const QDateTime date = base.addDays((i * 17) % 40).addSecs(60 * i);
            // 17 shares no factor with 40, so each day comes up once: vouchers 0, 1, 2 and 3 fall
            // on days 0, 17, 34 and 11. The moments are kept because some splits are placed
            // exactly on them.
            moments.push_back(date);
            const char *type = types[i % 8];
            const bool isProduction = std::string_view(type) == "production";
            // Amounts in paise, as every amount in the books is.
            const double total = isProduction ? 0 : r2(100 + i * 3.35);
            // The product and the remainder are worked out before the subtraction: voucher 7 gets
            // 1000 - 49 = 951 and voucher 8 gets 1000 - 6 = 994. The highest number before a split
            // is therefore not simply that of the latest voucher.
            VouchersChanges v = VouchersChanges::insert(QString::fromLatin1(type), 1000 - i * 7 % 50, date, total);
            if (!isProduction)
                v.partyId = parties[i % 2];
            v.subtotal = total;
            // True for four vouchers: sales 0 and 24 and purchases 9 and 33. The other half stays
            // owing, so both cash and the party's balance are affected.
            const bool paidHalf = (std::string_view(type) == "sale" || std::string_view(type) == "purchase") && i % 3 == 0;
            if (paidHalf)
                v.amountPaid = r2(total / 2);
            if (paidHalf || std::string_view(type).starts_with("payment"))
                v.paymentAccountId = std::optional<int64_t>(cash);
            // Voucher 8 is a sale. Cancelled, it moves no stock, yet its number still counts, as
            // the query for the highest numbers below does not look at the status.
            if (i == 8)
                v.status = QStringLiteral("cancelled");
            const int64_t id = db.vouchers().insert(ex, v);
            if (isProduction) {
                db.productionLines().insert(ex, ProductionLinesChanges::insert(id, items[0], "output", 2.3));
                db.productionLines().insert(ex, ProductionLinesChanges::insert(id, items[1], "input", 0.7));
            } else {
                // Quantities run from 0.1 to 0.7, and most of these have no exact binary form,
                // which the stock comparison further down has to allow for.
                const double qty = 0.1 * (i % 7 + 1);
                db.voucherLines().insert(ex, VoucherLinesChanges::insert(id, items[i % 2], qty, 10, qty * 10, qty * 10));
            }
            ids.push_back(id);
        }
        // Posting from last to first gives the journal entries an order that matches neither the
        // voucher ids nor the dates.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            postVoucher(ex, db, *it);
        AccountsChanges loan = AccountsChanges::insert("9100", "Late Loan", "liability");
        loan.openingBalance = 75.0;
        // Later than the 40 days of vouchers, so the 75 counts for just one of the splits below,
        // the one more than two years on.
        loan.createdAt = base.addYears(1);
        postAccountOpening(ex, db, db.accounts().insert(ex, loan));
    });

    // In turn: a day before the first voucher; after everything, the loan included; the exact
    // times of voucher 3 (day 11, a sales return) and voucher 17 (day 9, a purchase), which then
    // belong to the new year; and day 20 at 9:30, twenty minutes before voucher 20.
    std::vector<QDateTime> splits = {base.addDays(-1), base.addDays(40).addYears(2), moments[3], moments[17],
                                     base.addDays(20)};
    for (const QDateTime &split : splits) {
        SCOPED_TRACE(split.toString(Qt::ISODate).toStdString());
        db.runSync([&](sql::Executor &ex) {
            const FinancialYearCarry carry = readFinancialYearCarry(ex, db, split);
            const int64_t at = sql::toEpochSeconds(split);

            std::map<int64_t, double> expected;
            // The date condition sits inside the joined pair and not in a WHERE, so an account
            // without entries before the split keeps its row, with 0 for both sums. The calls to
            // expected.at() below rely on that.
            ex.forEachRow("SELECT a.id, a.type, COALESCE(SUM(jl.debit), 0), COALESCE(SUM(jl.credit), 0) FROM accounts a "
                          "LEFT JOIN (journal_lines jl JOIN journal_entries je ON je.id = jl.entry_id AND je.date < ?) "
                          "ON jl.account_id = a.id GROUP BY a.id",
                          {at}, [&](sql::Statement &st) {
                              const QString type = st.text(1);
                              const bool debitSide = type == "asset" || type == "expense";
                              expected[st.int64(0)] = r2(debitSide ? st.real(2) - st.real(3) : st.real(3) - st.real(2));
                          });
            // Summed in full before any balance is compared, because capital may come in the list
            // ahead of an income or expense account.
            double profit = 0;
            for (const auto &[account, balance] : carry.accounts) {
                if (account.type == "income")
                    profit += expected.at(account.id);
                if (account.type == "expense")
                    profit -= expected.at(account.id);
            }
            for (const auto &[account, balance] : carry.accounts) {
                SCOPED_TRACE(account.code.toStdString());
                if (account.type == "income" || account.type == "expense")
                    EXPECT_EQ(balance, 0);
                else if (account.systemKey == QLatin1String("capital"))
                    EXPECT_EQ(balance, r2(expected.at(account.id) + profit));
                else
                    EXPECT_EQ(balance, expected.at(account.id));
            }

            // partyBalanceAsOf works out one party at a time and is the reference here. It is
            // rounded first, so the comparison can be exact.
            for (const auto &[party, balance] : carry.parties)
                EXPECT_EQ(balance, r2(partyBalanceAsOf(ex, db, party.id, split))) << party.name.toStdString();

            std::map<int64_t, double> stock;
            // ?1 stands in two places for the one bound date. base_qty is used when set and qty
            // otherwise, and types not named, such as quotations, move nothing. Both sums leave
            // out cancelled vouchers.
            ex.forEachRow("SELECT i.id, i.opening_stock + COALESCE((SELECT SUM(CASE v.type WHEN 'purchase' THEN 1 "
                          "WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1 WHEN 'purchase_return' THEN -1 ELSE 0 END "
                          "* COALESCE(l.base_qty, l.qty)) FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id "
                          "WHERE l.item_id = i.id AND v.status <> 'cancelled' AND v.date < ?1), 0) + "
                          "COALESCE((SELECT SUM(CASE pl.role WHEN 'output' THEN pl.qty ELSE -pl.qty END) "
                          "FROM production_lines pl JOIN vouchers v ON v.id = pl.voucher_id WHERE pl.item_id = i.id "
                          "AND v.status <> 'cancelled' AND v.date < ?1), 0) FROM items i",
                          {at}, [&](sql::Statement &st) { stock[st.int64(0)] = st.real(1); });
            // Allows a difference of a few units in the last place, since adding the same
            // fractions in another order can change the last bits.
            for (const auto &[item, quantity] : carry.items)
                EXPECT_DOUBLE_EQ(quantity, stock.at(item.id)) << item.name.toStdString();

            std::map<QString, int64_t> highest;
            ex.forEachRow("SELECT type, MAX(number) FROM vouchers WHERE date < ? GROUP BY type", {at},
                          [&](sql::Statement &st) { highest[st.text(0)] = st.int64(1); });
            for (const QString &type : carriedNumberingTypes()) {
                // A type without a voucher before the split has to be absent from the carry, not
                // present as 0. With the earliest split this holds for each type.
                const auto found = highest.find(type);
                if (found == highest.end())
                    EXPECT_FALSE(carry.highestNumbers.contains(type)) << type.toStdString();
                else
                    EXPECT_EQ(carry.highestNumbers.at(type), found->second) << type.toStdString();
            }
        });
    }
}

} // namespace

} // namespace year_split_test
