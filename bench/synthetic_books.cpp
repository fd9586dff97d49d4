/*
 * Generates a year of made-up company books from a seed, keeps one finished SQLite file per set of
 * options, and hands out copies to write on. A Generator writes parties, then items, then vouchers
 * drawing on both, through one random sequence, and posts the ledger last. A request for a copy
 * first looks for the kept file; if it is missing, it is built under a lock and a partial name,
 * then renamed, so the final name stands for complete books. The copy is then opened just long
 * enough to read its ids.
 */
#include "synthetic_books.h"

#include "core/gst/gst_engine.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/kept/daybook_search_index.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// Bump when the generator writes different books, so kept files of the old shape are not reused.
constexpr int kGeneratorVersion = 2;
// Each item's stock at the start of the year. With purchases outrunning sales an item's stock drifts upwards,
// but its random walk still dips (about 64 units on average at its lowest, whatever the size of the books):
// this keeps practically every item above zero all year.
constexpr double kOpeningStock = 600;

double _r2(double x)
{
    // Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
    return std::round(x * 100.0) / 100.0;
}

// The code must already have an account, and the scalar must hold an int64_t, or std::get throws.
int64_t _accountByCode(sql::Executor &ex, const char *code)
{
    return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE code = ?", {QString::fromLatin1(code)}));
}

// Good for one run: the voucher numbers, the id lists and the random sequence all carry on from
// call to call within it. The Executor and AppDatabase are held by reference and must outlive it.
class Generator
{
public:
    Generator(sql::Executor &ex, AppDatabase &db, const SyntheticBooksOptions &o)
        : m_db(db), m_ex(ex), m_o(o), m_rng(o.seed)
    {
    }

    SyntheticBooks run()
    {
        // Comes first because the account lookups below need the chart's codes to be there.
        ensureAccountingReady(m_ex, m_db);
        sql::transaction(m_ex, [&] {
            // The company sits in state 29, as the local parties do; the inter-state parties carry
            // a GSTIN that begins with 27.
            saveSetting(m_ex, m_db, "state_code", "29");
            saveSetting(m_ex, m_db, "gstin", "29ABCDE1234F1ZW");
            m_cash = _accountByCode(m_ex, "1000");
            m_bank = _accountByCode(m_ex, "1010");
            // addVoucher chooses among these with pick(5), so the list and that number must change
            // together.
            for (const char *code : {"5100", "5110", "5120", "5130", "5160"})
                m_expenseHeads.push_back(_accountByCode(m_ex, code));
            m_incomeHead = _accountByCode(m_ex, "4100");
            m_ex.execute("UPDATE accounts SET opening_balance = 250000 WHERE code = '1010'");
            m_ex.execute("UPDATE accounts SET opening_balance = 15000 WHERE code = '1000'");
            m_ex.execute("UPDATE accounts SET opening_balance = 400000 WHERE code = '2200'");
            // Parties and items go in before any voucher, since addVoucher picks from their id
            // lists. With vouchers to write, both counts in the options must be at least 1, or
            // pick would be given an empty range.
            addParties();
            addItems();
            for (int i = 0; i < m_o.vouchers; ++i)
                addVoucher(i);
        });
        // Posting waits until all rows are written. Party and account openings belong to no
        // voucher, so this path posts them by their own calls; the three codes must match the
        // accounts given an opening balance above.
        if (m_o.postEach) {
            for (const int64_t id : m_books.voucherIds)
                postVoucher(m_ex, m_db, id);
            for (const int64_t id : m_books.partyIds)
                postPartyOpening(m_ex, m_db, id);
            for (const char *code : {"1000", "1010", "2200"})
                postAccountOpening(m_ex, m_db, _accountByCode(m_ex, code));
        } else {
            rebuildLedger(m_ex, m_db);
        }
        return m_books;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1. Each draw moves the shared generator on: adding,
    // removing or reordering one changes the books that follow for the same seed, which calls for
    // a new kGeneratorVersion.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    double money(double lo, double hi) { return _r2(std::uniform_real_distribution<double>(lo, hi)(m_rng)); }

    void addParties()
    {
        for (int i = 0; i < m_o.parties; ++i) {
            PartiesChanges c = PartiesChanges::insert(QStringLiteral("Party %1").arg(i + 1));
            // Of ten values, 0 to 5 give a local party with a state code, 6 to 8 an inter-state
            // one with a GSTIN, and 9 a party with neither, which is billed as intra-state.
            const int kind = pick(10);
            if (kind < 6)
                c.stateCode = std::optional<QString>(QStringLiteral("29"));
            else if (kind < 9)
                c.gstin = std::optional<QString>(
                    QStringLiteral("27AAAPL%1C1Z5").arg(1000 + i % 9000, 4, 10, QLatin1Char('0')));
            c.type = QString(i % 3 == 0 ? "supplier" : i % 3 == 1 ? "customer" : "both");
            if (pick(4) == 0)
                c.openingBalance = (pick(2) ? 1 : -1) * money(500, 50000);
            const int64_t id = m_db.parties().insert(m_ex, c);
            m_books.partyIds.push_back(id);
            // Pushed for each party in step with partyIds, so one index serves both lists. The
            // test must match the GSTIN branch above.
            m_interState.push_back(kind >= 6 && kind < 9);
        }
    }

    void addItems()
    {
        static const double rates[] = {0, 5, 12, 18, 28};
        for (int i = 0; i < m_o.items; ++i) {
            const double price = money(10, 5000);
            ItemsChanges c = ItemsChanges::insert(QStringLiteral("Item %1").arg(i + 1));
            c.gstRate = rates[i % 5];
            c.salePrice = price;
            // Stock is valued at the purchase price: without one, every stock figure would be nil.
            c.purchasePrice = _r2(price * 0.8);
            c.openingStock = kOpeningStock;
            // The ids, rates and prices are pushed together, so that an item's index finds all
            // three. The rates repeat every five items: Item 1 and Item 6 both have 0, Item 2 has
            // 5.
            m_books.itemIds.push_back(m_db.items().insert(m_ex, c));
            m_itemRates.push_back(rates[i % 5]);
            m_itemPrices.push_back(price);
        }
    }

    QDateTime dateFor(int i) const
    {
        // A year from 1 April, in entry order, with several vouchers a day.
        const qint64 span = 365LL * 24 * 3600;
        // Multiplies before dividing, in 64 bits, as the product outgrows an int within a few
        // dozen vouchers. With 1000 vouchers the step is 31536 seconds (8 h 45 min 36 s), and
        // voucher 500 falls 182.5 days after the start. As i stays below the count, the offset
        // stays under a full year.
        const qint64 offset = span * i / std::max(1, m_o.vouchers);
        return QDateTime(QDate(2025, 4, 1), QTime(9, 0)).addSecs(offset);
    }

    // Expects a roll from 0 to 99. The limits are cumulative, so a type's share is the gap to the
    // limit before it: sales_return has 50 to 52, three in a hundred. Moving one limit changes the
    // shares on both sides of it.
    const char *typeFor(int roll) const
    {
        if (roll < 35)
            return "sale";
        if (roll < 50)
            return "purchase";
        if (roll < 53)
            return "sales_return";
        if (roll < 55)
            return "purchase_return";
        if (roll < 70)
            return "payment_in";
        if (roll < 80)
            return "payment_out";
        if (roll < 89)
            return "expense";
        if (roll < 92)
            return "income";
        if (roll < 96)
            return "production";
        if (roll < 98)
            return "quotation";
        return "sales_order";
    }

    // Vouchers with item lines are billed and handed to writeVoucher; payments, expenses, incomes
    // and production fill in a header only and share the insert at the end.
    void addVoucher(int i)
    {
        const QString type = QString::fromLatin1(typeFor(pick(100)));
        const int partyIndex = pick(static_cast<int>(m_books.partyIds.size()));
        const int64_t partyId = m_books.partyIds[partyIndex];
        const bool interState = m_interState[partyIndex];
        // Each type has its own run of numbers from 1, as a new map entry starts at 0. The total
        // of 0 is a placeholder that every branch below replaces.
        VouchersChanges v = VouchersChanges::insert(type, ++m_numbers[type], dateFor(i), 0);
        std::vector<GstLineInput> inputs;
        bool splitPayment = false;

        if (type == "sale" || type == "purchase" || type == "sales_return" || type == "purchase_return" ||
            type == "quotation" || type == "sales_order") {
            // About one sale in ten names no party. Half of those name the bank as payment
            // account, and the rest leave both fields unset.
            const bool walkIn = type == "sale" && pick(10) == 0;
            if (!walkIn)
                v.partyId = std::optional<int64_t>(partyId);
            else if (pick(2))
                v.paymentAccountId = std::optional<int64_t>(m_bank);
            const int lines = 1 + pick(4);
            // Purchases bring in three times what a sale takes out on a line: with about 15 purchases to 35
            // sales, each item's stock on hand grows through the year rather than running below zero.
            const double bought = type == "purchase" ? 3.0 : 1.0;
            for (int l = 0; l < lines; ++l) {
                const int item = pick(m_o.items);
                // Remembers the item by its index, because the billing input carries only figures.
                // writeVoucher finds these entries again at the tail of the list.
                m_lineItems.push_back(item);
                inputs.push_back({bought * double(1 + pick(12)), m_itemPrices[item], m_itemRates[item],
                                  pick(5) == 0 ? 5.0 : 0.0});
            }
            // The inter-state flag belongs to the party drawn above. A walk-in sale does not name
            // that party, so it is billed as intra-state whatever the flag says.
            const GstInvoiceResult bill =
                computeInvoice(inputs, !walkIn && interState ? SupplyType::interState : SupplyType::intraState);
            v.subtotal = bill.taxableValue;
            v.taxAmount = bill.taxAmount();
            v.roundOff = bill.roundOff;
            v.total = bill.grandTotal;
            // Nothing, half or all of the bill is marked as paid, with equal chances.
            const int paid = pick(3);
            v.amountPaid = paid == 0 ? 0.0 : paid == 1 ? _r2(bill.grandTotal / 2) : bill.grandTotal;
            splitPayment = !walkIn && (type == "sale" || type == "purchase") && pick(5) == 0;
            if (type == "sale" && pick(100) == 0)
                v.status = QString("cancelled");
            writeVoucher(v, inputs, bill, splitPayment);
            // writeVoucher has already inserted the header and kept its id; falling through would
            // insert the voucher a second time.
            return;
        }
        if (type == "payment_in" || type == "payment_out") {
            v.partyId = std::optional<int64_t>(partyId);
            v.total = money(100, 60000);
            v.paymentAccountId = std::optional<int64_t>(pick(2) ? m_bank : m_cash);
        } else if (type == "expense" || type == "income") {
            // Header-only vouchers: the tax is split by the place of supply when posted.
            const double subtotal = money(100, 20000);
            // Half of these carry 18 % tax: a subtotal of 2000 gives 360 and a total of 2360.
            const double tax = pick(2) ? _r2(subtotal * 0.18) : 0.0;
            v.subtotal = subtotal;
            v.taxAmount = tax;
            v.total = _r2(subtotal + tax);
            v.accountId = std::optional<int64_t>(type == "expense" ? m_expenseHeads[pick(5)] : m_incomeHead);
            if (pick(3) == 0)
                v.partyId = std::optional<int64_t>(partyId);
            if (pick(2))
                v.paymentAccountId = std::optional<int64_t>(pick(2) ? m_bank : m_cash);
        } else {
            // Only production is left for this branch. It gets its costs and a zero total, and no
            // production lines are written here.
            v.labourCost = money(0, 3000);
            v.overheadCost = money(0, 2000);
            v.total = 0.0;
            if (pick(2))
                v.paymentAccountId = std::optional<int64_t>(m_bank);
        }
        m_books.voucherIds.push_back(m_db.vouchers().insert(m_ex, v));
    }

    void writeVoucher(const VouchersChanges &v, const std::vector<GstLineInput> &inputs, const GstInvoiceResult &bill,
                      bool splitPayment)
    {
        // The header goes first because its lines and payments refer to its id.
        const int64_t id = m_db.vouchers().insert(m_ex, v);
        m_books.voucherIds.push_back(id);
        for (size_t l = 0; l < bill.lines.size(); ++l) {
            const GstLineResult &r = bill.lines[l];
            const int item = m_lineItems[m_lineItems.size() - inputs.size() + l];
            VoucherLinesChanges c =
                VoucherLinesChanges::insert(id, m_books.itemIds[item], inputs[l].quantity, inputs[l].rate,
                                              r.taxableValue, _r2(r.taxableValue + r.taxAmount()));
            c.gstRate = r.gstRate;
            c.cgst = r.cgst;
            c.sgst = r.sgst;
            c.igst = r.igst;
            m_db.voucherLines().insert(m_ex, c);
        }
        if (splitPayment) {
            // The bank takes the remainder rather than a rounded 60 %, so the two parts add up to
            // the bill: 1001 splits into 400.40 in cash and 600.60 by bank.
            const double first = _r2(bill.grandTotal * 0.4);
            VoucherPaymentsChanges cash = VoucherPaymentsChanges::insert(id, m_cash, first);
            cash.sortOrder = 0;
            VoucherPaymentsChanges bank = VoucherPaymentsChanges::insert(id, m_bank, _r2(bill.grandTotal - first));
            bank.sortOrder = 1;
            m_db.voucherPayments().insert(m_ex, cash);
            m_db.voucherPayments().insert(m_ex, bank);
        }
    }

    AppDatabase &m_db;
    sql::Executor &m_ex;
    SyntheticBooksOptions m_o;
    std::mt19937 m_rng;
    SyntheticBooks m_books{};
    std::vector<bool> m_interState{};
    std::vector<double> m_itemRates{};
    std::vector<double> m_itemPrices{};
    // Item indexes, not ids, for the lines of all vouchers so far; it is not cleared between
    // vouchers.
    std::vector<int> m_lineItems{};
    std::vector<int64_t> m_expenseHeads{};
    std::map<QString, int64_t> m_numbers{};
    // The three account ids stay 0 until run looks them up, which must happen before the first
    // voucher.
    int64_t m_cash = 0;
    int64_t m_bank = 0;
    int64_t m_incomeHead = 0;
};

} // namespace

SyntheticBooks fillSyntheticBooks(sql::Executor &ex, AppDatabase &db, const SyntheticBooksOptions &options)
{
    return Generator(ex, db, options).run();
}

// Takes every row of the three tables, so rows added after generation are listed too.
SyntheticBooks readSyntheticBooks(sql::Executor &ex)
{
    SyntheticBooks books;
    const auto ids = [&](const char *sqlText, std::vector<int64_t> &out) {
        ex.forEachRow(sqlText, {}, [&](sql::Statement &st) { out.push_back(st.int64(0)); });
    };
    ids("SELECT id FROM parties ORDER BY id", books.partyIds);
    ids("SELECT id FROM items ORDER BY id", books.itemIds);
    ids("SELECT id FROM vouchers ORDER BY id", books.voucherIds);
    return books;
}

QString syntheticBooksPath(const SyntheticBooksOptions &o)
{
    QString folder = qEnvironmentVariable("VARNELO_BENCH_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(VARNELO_BENCH_BOOKS_DIR);
    // Each option is part of the name, so a new one must be added here or different books would
    // share a file. The defaults give books-g2-v1000-p200-i100-s7.sqlite, and postEach puts
    // -posted before the extension.
    const QString name = QStringLiteral("books-g%1-v%2-p%3-i%4-s%5%6.sqlite")
                             .arg(kGeneratorVersion)
                             .arg(o.vouchers)
                             .arg(o.parties)
                             .arg(o.items)
                             .arg(o.seed)
                             .arg(o.postEach ? "-posted" : "");
    return QDir(folder).filePath(name);
}

QString syntheticBooksFile(const SyntheticBooksOptions &o)
{
    const QString path = syntheticBooksPath(o);
    if (QFileInfo::exists(path))
        return path;
    // The folder must exist before the lock, which is a file inside it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One generator at a time: a second benchmark that wanted the same books while they are being made would
    // otherwise remove the first one's partial file and start over in its place.
    QLockFile generating(path + QStringLiteral(".lock"));
    // Zero turns off expiry by age. By default QLockFile treats a lock older than 30 seconds as
    // stale, and large books may take longer than that to generate.
    generating.setStaleLockTime(0);
    if (!generating.tryLock(0))
        throw std::runtime_error("The books " + path.toStdString() +
                                 " are being generated by another process: wait for it to finish");
    // Looks again now that the lock is held: another process may have finished the file between
    // the first look and the lock.
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    // Clears what an interrupted run left behind. The side files must go as well, since SQLite
    // could apply an old journal or WAL to the new database.
    for (const char *side : {"", "-journal", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(side));
    {
        auto db = AppDatabase::open(partial);
        // One transaction through the ordinary write paths: a new file journals almost nothing.
        db->runSync([&](sql::Executor &ex) {
            fillSyntheticBooks(ex, *db, o);
            // As a program that searched would leave it: the day book's search index holds every voucher.
            catchUpDaybookSearchIndex(ex);
        });
        db->close();
    }
    // Runs after the database is closed and its handle gone. Since only a finished file gets the
    // final name, the existence checks above are enough to trust it as complete.
    if (!QFile::rename(partial, path))
        throw std::runtime_error("Could not keep the generated books as " + path.toStdString());
    return path;
}

SyntheticBooks copySyntheticBooks(const SyntheticBooksOptions &options, const QString &path)
{
    const QString kept = syntheticBooksFile(options);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so the old file has to go first; an old -wal or -journal
    // would otherwise sit beside a database it does not belong to.
    for (const char *side : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(side));
    if (!QFile::copy(kept, path))
        throw std::runtime_error("Could not copy the generated books to " + path.toStdString());
    // QFile::copy brings the kept file's permissions along, so the copy is made writable for its
    // owner even if the kept file is read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = AppDatabase::open(path);
    SyntheticBooks books = db->runSync([](sql::Executor &ex) { return readSyntheticBooks(ex); });
    // Closed before returning, so the caller opens the path with a connection of its own.
    db->close();
    return books;
}

void changeFromAnotherProgram(const QString &path)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Without an open transaction the single UPDATE commits by itself. Party 1 becomes "Party 1."
    // on one call and "Party 1" again on the next, so the name does not grow however often this
    // runs.
    sqlite3_exec(raw,
                 "UPDATE parties SET name = CASE WHEN name GLOB '*.' THEN substr(name, 1, length(name) - 1) "
                 "ELSE name || '.' END WHERE id = (SELECT MIN(id) FROM parties)",
                 nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
}
