#include "data/database/accounting/accounting_queries.h"

#include "core/accounting/chart_of_accounts.h"
#include "core/accounting/system_keys.h"
#include "core/gst/gst_return_rules.h"
#include "data/database/store/system_account_cache.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/vouchers/numbering_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "data/sql/work_cache.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace {

// Amounts within half a paisa of zero count as zero.
constexpr double kZeroTolerance = 0.005;
constexpr int kMaxAccountCodeLength = 12;

QString _latin1(const char *text)
{
    return QString::fromLatin1(text);
}

AccountsChanges _seedChanges(const SeedAccount &seed, const QString &code)
{
    AccountsChanges c = AccountsChanges::insert(code, QString::fromUtf8(seed.name), accountTypeName(seed.type));
    c.groupName = std::optional<QString>(QString::fromUtf8(seed.groupName));
    c.systemKey = seed.systemKey ? std::optional<QString>(_latin1(*seed.systemKey)) : std::nullopt;
    c.isBankAccount = seed.systemKey && QLatin1String(*seed.systemKey) == QLatin1String(SystemKey::bank);
    return c;
}

struct LineSums
{
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

constexpr const char *kLineSumsSql = "SELECT TOTAL(\"taxable_value\"), TOTAL(\"cgst\"), TOTAL(\"sgst\"), "
                                     "TOTAL(\"igst\") FROM \"voucher_lines\" WHERE \"voucher_id\" = ?";

LineSums _lineSums(sql::Executor &ex, int64_t voucherId)
{
    LineSums s;
    ex.forEachRow(kLineSumsSql, {voucherId}, [&](sql::Statement &st) {
                      s = {st.real(0), st.real(1), st.real(2), st.real(3)};
                  });
    return s;
}

VoucherPosting _voucherPosting(const Voucher &v, const LineSums &sums, std::vector<PaymentLine> payments,
                               const std::function<bool()> &isInterState)
{
    const bool hasLineFigures = sums.taxable != 0 || sums.cgst != 0 || sums.igst != 0;
    double cgst = sums.cgst, sgst = sums.sgst, igst = sums.igst;
    if (!hasLineFigures && v.taxAmount != 0) {
        // A header-only voucher: its tax is split by the place of supply as the returns split it; the round-off
        // line takes up the paisa an odd tax's halves add.
        const GstTaxSplit split =
            splitHeaderTax(v.taxAmount, isInterState() ? SupplyType::interState : SupplyType::intraState);
        cgst = split.cgst;
        sgst = split.sgst;
        igst = split.igst;
    }
    VoucherPosting p;
    p.type = v.type;
    p.partyId = v.partyId;
    p.taxable = hasLineFigures ? sums.taxable : v.subtotal;
    p.cgst = cgst;
    p.sgst = sgst;
    p.igst = igst;
    p.roundOff = v.roundOff;
    p.total = v.total;
    p.amountPaid = v.amountPaid;
    p.accountId = v.accountId;
    p.paymentAccountId = v.paymentAccountId;
    p.paymentLines = std::move(payments);
    p.labourCost = v.labourCost;
    p.overheadCost = v.overheadCost;
    return p;
}

bool _isCancelled(const Voucher &v)
{
    return v.status == QLatin1String("cancelled");
}

void _writeVoucherEntry(sql::Executor &ex, AppDatabase &db, const Voucher &v, const VoucherPosting &p)
{
    EntryLinks links;
    links.voucherId = v.id;
    _writeEntry(ex, db, v.date, v.notes, postingsFor(p), links);
}

QString _openingNarration(const QString &name)
{
    return QStringLiteral("Opening balance — ") + name;
}

Posting _keyed(const char *key, double debit, double credit, std::optional<int64_t> partyId = std::nullopt)
{
    Posting p;
    p.systemKey = _latin1(key);
    p.partyId = partyId;
    p.debit = debit;
    p.credit = credit;
    return p;
}

// Refuses a line without an account and debits that differ from credits, before anything is written.
void _checkEntry(const std::vector<Posting> &postings)
{
    double debits = 0, credits = 0;
    for (const Posting &p : postings) {
        if (!p.hasAccount())
            throw JournalEntryError("A journal line has no account; the entry was not written.");
        debits += p.debit;
        credits += p.credit;
    }
    if (!(std::fabs(debits - credits) <= kZeroTolerance))
        throw JournalEntryError("The debits of a journal entry do not equal its credits; the entry was not written.");
}

// The account a posting names: its id, else the system account of its key (created when the chart lacks it).
int64_t _accountOf(sql::Executor &ex, AppDatabase &db, const Posting &p, SystemAccountMap &map)
{
    if (p.accountId)
        return *p.accountId;
    if (const auto it = map.constFind(*p.systemKey); it != map.constEnd())
        return it.value();
    return _ensureSystemAccount(ex, db, *p.systemKey, map);
}

// The journal writer's two inserts for a long run of entries inside one transaction (the rebuild): the
// statements are prepared once and bound directly, the date as its stored seconds, the system-account map is
// read once, and no entry takes a savepoint of its own (the caller's transaction holds them all). The rows are
// those of _writeEntry: the same columns, created_at left to its default.
class _JournalInserter
{
public:
    _JournalInserter(sql::Executor &ex, AppDatabase &db)
        : m_ex(ex), m_db(db), m_map(systemAccounts(ex, db)),
          m_entry(ex.cachedStatement("INSERT INTO \"journal_entries\" (\"date\", \"voucher_id\", "
                                     "\"party_opening_for\", \"account_opening_for\", \"narration\") "
                                     "VALUES (?, ?, ?, ?, ?)")),
          m_line(ex.cachedStatement("INSERT INTO \"journal_lines\" (\"entry_id\", \"account_id\", \"party_id\", "
                                    "\"debit\", \"credit\", \"note\") VALUES (?, ?, ?, ?, ?, ?)"))
    {
        m_args.reserve(6);
    }

    // Writes one checked entry; nothing for an empty list.
    void write(int64_t dateSeconds, const std::optional<QString> &narration, const std::vector<Posting> &postings,
               const EntryLinks &links)
    {
        if (postings.empty())
            return;
        _checkEntry(postings);
        m_args.clear();
        m_args.emplace_back(dateSeconds);
        m_args.push_back(_nullable(links.voucherId));
        m_args.push_back(_nullable(links.partyOpeningFor));
        m_args.push_back(_nullable(links.accountOpeningFor));
        m_args.push_back(narration ? sql::SqlValue(*narration) : sql::SqlValue());
        m_ex.run(m_entry, m_args);
        const int64_t entryId = m_ex.lastInsertRowId();
        for (const Posting &p : postings) {
            m_args.clear();
            m_args.emplace_back(entryId);
            m_args.emplace_back(_accountOf(m_ex, m_db, p, m_map));
            m_args.push_back(_nullable(p.partyId));
            m_args.emplace_back(p.debit);
            m_args.emplace_back(p.credit);
            m_args.push_back(p.note ? sql::SqlValue(*p.note) : sql::SqlValue());
            m_ex.run(m_line, m_args);
        }
    }

private:
    static sql::SqlValue _nullable(const std::optional<int64_t> &v) { return v ? sql::SqlValue(*v) : sql::SqlValue(); }

    sql::Executor &m_ex;
    AppDatabase &m_db;
    SystemAccountMap m_map;
    sql::Statement &m_entry;
    sql::Statement &m_line;
    sql::SqlArgs m_args;
};

} // namespace

bool ensureChartOfAccounts(sql::Executor &ex, AppDatabase &db)
{
    return sql::transaction(ex, [&] {
        if (std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"accounts\"")) > 0)
            return false;
        std::map<QString, int64_t> groupIds;
        for (const SeedGroup &g : defaultChartGroups()) {
            const QString key = accountTypeName(g.type) + QStringLiteral("::") + QString::fromUtf8(g.name);
            groupIds[key] = db.accountGroups().insert(
                ex, AccountGroupsChanges::insert(QString::fromUtf8(g.name), accountTypeName(g.type)));
        }
        for (const SeedAccount &seed : defaultChart()) {
            AccountsChanges c = _seedChanges(seed, _latin1(seed.code));
            c.groupId = std::optional<int64_t>(
                groupIds.at(accountTypeName(seed.type) + QStringLiteral("::") + QString::fromUtf8(seed.groupName)));
            db.accounts().insert(ex, c);
        }
        _invalidateAccountCache(db);
        return true;
    });
}

SystemAccountMap systemAccounts(sql::Executor &ex, AppDatabase &db)
{
    SystemAccountCache &cache = db.systemAccountCache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.map)
            return *cache.map;
    }
    SystemAccountMap map;
    // Read from the highest id down so that, of two accounts carrying one key, the older one wins.
    ex.forEachRow(
        "SELECT \"system_key\", \"id\" FROM \"accounts\" WHERE \"system_key\" IS NOT NULL ORDER BY \"id\" DESC", {},
        [&](sql::Statement &st) { map.insert(st.text(0), st.int64(1)); });
    std::lock_guard lock(cache.mutex);
    cache.map = map;
    return map;
}

void _invalidateAccountCache(AppDatabase &db)
{
    SystemAccountCache &cache = db.systemAccountCache();
    std::lock_guard lock(cache.mutex);
    cache.map.reset();
}

int64_t _ensureSystemAccount(sql::Executor &ex, AppDatabase &db, const QString &key, SystemAccountMap &map)
{
    const auto seed = defaultAccountFor(key);
    if (!seed)
        throw std::logic_error("No default account is defined for system key \"" + key.toStdString() +
                               "\" — this is a bug in the posting rules, not a missing chart of accounts.");
    const QString seedCode = _latin1(seed->code);
    auto taken = [&](const QString &code) {
        return ex.selectOne("SELECT 1 FROM \"accounts\" WHERE \"code\" = ?", {code}).has_value();
    };
    // Codes hold at most 12 characters, so the seeded code with the key appended is cut to fit ("4050-sales_r");
    // when that is taken as well, the first free numbered code follows.
    QString code = seedCode;
    if (taken(code))
        code = (seedCode + QLatin1Char('-') + key).left(kMaxAccountCodeLength);
    for (int n = 2; taken(code); ++n)
        code = seedCode + QLatin1Char('-') + QString::number(n);
    const int64_t id = db.accounts().insert(ex, _seedChanges(*seed, code));
    map.insert(key, id);
    _invalidateAccountCache(db);
    return id;
}

std::optional<int64_t> _writeEntry(sql::Executor &ex, AppDatabase &db, const QDateTime &date,
                                   const std::optional<QString> &narration, const std::vector<Posting> &postings,
                                   const EntryLinks &links)
{
    if (postings.empty())
        return std::nullopt;
    _checkEntry(postings);

    return sql::transaction(ex, [&] {
        SystemAccountMap map = systemAccounts(ex, db);
        JournalEntriesChanges entry = JournalEntriesChanges::insert(date);
        entry.narration = narration;
        entry.voucherId = links.voucherId;
        entry.partyOpeningFor = links.partyOpeningFor;
        entry.accountOpeningFor = links.accountOpeningFor;
        const int64_t entryId = db.journalEntries().insert(ex, entry);
        for (const Posting &p : postings) {
            const int64_t accountId = _accountOf(ex, db, p, map);
            JournalLinesChanges line = JournalLinesChanges::insert(entryId, accountId);
            line.partyId = p.partyId;
            line.debit = p.debit;
            line.credit = p.credit;
            line.note = p.note;
            db.journalLines().insert(ex, line);
        }
        return std::optional<int64_t>(entryId);
    });
}

void postVoucher(sql::Executor &ex, AppDatabase &db, int64_t voucherId)
{
    sql::transaction(ex, [&] {
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"voucher_id\" = ?", {voucherId});
        const auto v = db.vouchers().byId(ex, voucherId);
        if (!v || _isCancelled(*v))
            return;
        const VoucherPosting p =
            _voucherPosting(*v, _lineSums(ex, voucherId), voucherPaymentLinesFor(ex, db, voucherId),
                            [&] { return _isInterState(ex, db, v->partyId); });
        _writeVoucherEntry(ex, db, *v, p);
    });
}

void rebuildLedger(sql::Executor &ex, AppDatabase &db)
{
    _invalidateAccountCache(db);
    // The rebuild rewrites the whole journal and its indexes in one transaction.
    const sql::WorkCache cache(ex);
    sql::transaction(ex, [&] {
        // The day totals are recomputed once at the end instead of row by row.
        suspendDayTotals(ex);
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"voucher_id\" IS NOT NULL OR \"party_opening_for\" IS NOT "
                   "NULL OR \"account_opening_for\" IS NOT NULL");
        std::vector<int64_t> ids;
        ex.forEachRow("SELECT \"id\" FROM \"accounts\" ORDER BY \"id\"", {},
                      [&](sql::Statement &st) { ids.push_back(st.int64(0)); });
        for (const int64_t id : ids)
            postAccountOpening(ex, db, id);
        ids.clear();
        ex.forEachRow("SELECT \"id\" FROM \"parties\" ORDER BY \"id\"", {},
                      [&](sql::Statement &st) { ids.push_back(st.int64(0)); });
        for (const int64_t id : ids)
            postPartyOpening(ex, db, id);

        // The same steps as postVoucher, voucher by voucher in date order. The vouchers are streamed from one
        // statement rather than read whole, so memory stays bounded however large the books, and only the columns
        // posting reads are read (the date as its stored seconds, written back unchanged). The line sums are
        // postVoucher's own query per voucher (an index lookup); the split payments, which few vouchers have and
        // which no index reaches by voucher, are read once. Every voucher entry was deleted above, so nothing is
        // left to delete per voucher, and each entry is written without a savepoint of its own: a failure rolls
        // the whole rebuild back.
        std::unordered_map<int64_t, std::vector<PaymentLine>> payments;
        ex.forEachRow("SELECT \"voucher_id\", \"account_id\", \"amount\" FROM \"voucher_payments\" "
                      "ORDER BY \"voucher_id\", \"sort_order\", \"id\"",
                      {}, [&](sql::Statement &st) { payments[st.int64(0)].push_back({st.int64(1), st.real(2)}); });
        std::unordered_map<int64_t, bool> interState;
        _JournalInserter writer(ex, db);
        sql::SqlArgs sumArgs(1);
        const auto optionalId = [](sql::Statement &st, int i) {
            return st.isNull(i) ? std::nullopt : std::optional<int64_t>(st.int64(i));
        };
        ex.forEachRow(
            "SELECT \"id\", \"date\", \"type\", \"status\", \"party_id\", \"subtotal\", \"tax_amount\", "
            "\"round_off\", \"total\", \"amount_paid\", \"account_id\", \"payment_account_id\", \"labour_cost\", "
            "\"overhead_cost\", \"notes\", \"number\", \"doc_no\" FROM \"vouchers\" ORDER BY \"date\", \"id\"",
            {}, [&](sql::Statement &st) {
                if (st.text(3) == QLatin1String("cancelled"))
                    return;
                Voucher v{};
                v.id = st.int64(0);
                const int64_t date = sql::FieldTraits<int64_t>::fromSql(st.value(1));
                v.type = st.text(2);
                v.partyId = optionalId(st, 4);
                v.subtotal = st.real(5);
                v.taxAmount = st.real(6);
                v.roundOff = st.real(7);
                v.total = st.real(8);
                v.amountPaid = st.real(9);
                v.accountId = optionalId(st, 10);
                v.paymentAccountId = optionalId(st, 11);
                v.labourCost = st.real(12);
                v.overheadCost = st.real(13);
                if (!st.isNull(14))
                    v.notes = st.text(14);
                auto paid = payments.find(v.id);
                std::vector<PaymentLine> lines;
                if (paid != payments.end()) {
                    lines = std::move(paid->second);
                    payments.erase(paid);
                }
                LineSums lineSums;
                sumArgs[0] = v.id;
                ex.forEachRow(kLineSumsSql, sumArgs, [&](sql::Statement &row) {
                    lineSums = {row.real(0), row.real(1), row.real(2), row.real(3)};
                });
                const VoucherPosting p = _voucherPosting(v, lineSums, std::move(lines), [&] {
                    if (!v.partyId)
                        return false;
                    const auto known = interState.find(*v.partyId);
                    if (known != interState.end())
                        return known->second;
                    return interState[*v.partyId] = _isInterState(ex, db, v.partyId);
                });
                try {
                    EntryLinks links;
                    links.voucherId = v.id;
                    writer.write(date, v.notes, postingsFor(p), links);
                } catch (const JournalEntryError &e) {
                    // The whole rebuild rolls back; name the voucher so the books can be mended.
                    const QString number = st.isNull(16) ? QString::number(st.int64(15)) : st.text(16);
                    throw JournalEntryError(QStringLiteral("Voucher %1 (%2 of %3) could not be posted: %4")
                                                .arg(number, v.type, sql::fromEpochSeconds(date).toString("dd MMM yyyy"),
                                                     QString::fromUtf8(e.what()))
                                                .toStdString());
                }
            });
        rebuildDayTotals(ex);
        resumeDayTotals(ex);
    });
}

void ensureAccountingReady(sql::Executor &ex, AppDatabase &db)
{
    ensureUnits(ex, db);
    const bool seeded = ensureChartOfAccounts(ex, db);
    const auto counts =
        ex.selectOne("SELECT (SELECT COUNT(*) FROM \"journal_entries\"), (SELECT COUNT(*) FROM \"vouchers\")");
    const int64_t entries = std::get<int64_t>(counts->at(0));
    const int64_t vouchers = std::get<int64_t>(counts->at(1));
    if (seeded || (entries == 0 && vouchers > 0))
        rebuildLedger(ex, db);
}

void postPartyOpening(sql::Executor &ex, AppDatabase &db, int64_t partyId)
{
    sql::transaction(ex, [&] {
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"party_opening_for\" = ?", {partyId});
        const auto party = db.parties().byId(ex, partyId);
        if (!party || party->openingBalance == 0)
            return;
        const double b = party->openingBalance;
        const double a = std::fabs(b);
        // Positive: the party owes the business (debtors); negative: the business owes the party (creditors).
        std::vector<Posting> lines;
        if (b > 0)
            lines = {_keyed(SystemKey::debtors, a, 0, partyId), _keyed(SystemKey::openingEquity, 0, a)};
        else
            lines = {_keyed(SystemKey::creditors, 0, a, partyId), _keyed(SystemKey::openingEquity, a, 0)};
        EntryLinks links;
        links.partyOpeningFor = partyId;
        _writeEntry(ex, db, _openingBalanceDate(ex, db, party->createdAt), _openingNarration(party->name), lines,
                    links);
    });
}

void postAccountOpening(sql::Executor &ex, AppDatabase &db, int64_t accountId)
{
    sql::transaction(ex, [&] {
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"account_opening_for\" = ?", {accountId});
        const auto account = accountById(ex, db, accountId);
        if (!account || account->openingBalance == 0)
            return;
        if (account->systemKey == QLatin1String(SystemKey::openingEquity))
            return;
        const double b = account->openingBalance;
        const double a = std::fabs(b);
        const AccountType type = accountTypeFrom(account->type);
        // A positive balance sits on the side of the account's nature: debit for assets and expenses.
        const bool debitNatured = type == AccountType::asset || type == AccountType::expense;
        const bool accountDebit = debitNatured == (b > 0);
        Posting own;
        own.accountId = accountId;
        (accountDebit ? own.debit : own.credit) = a;
        const Posting equity = _keyed(SystemKey::openingEquity, accountDebit ? 0 : a, accountDebit ? a : 0);
        EntryLinks links;
        links.accountOpeningFor = accountId;
        _writeEntry(ex, db, _openingBalanceDate(ex, db, account->createdAt), _openingNarration(account->name),
                    {own, equity}, links);
    });
}

QDateTime _openingBalanceDate(sql::Executor &ex, const AppDatabase &db, const QDateTime &fallback)
{
    const auto stored = readSetting(ex, db, QStringLiteral("opening_balance_date"));
    if (!stored || stored->trimmed().isEmpty())
        return fallback;
    QString text = stored->trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        // A date alone means local midnight.
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            moment = day.startOfDay();
    }
    return moment.isValid() ? moment : fallback;
}

std::optional<Account> accountById(sql::Executor &ex, const AppDatabase &db, int64_t accountId)
{
    return db.accounts().byId(ex, accountId);
}

std::vector<Account> moneyAccounts(sql::Executor &ex, const AppDatabase &db)
{
    std::vector<Account> kept;
    for (Account &a : db.accounts().select(ex, "WHERE \"active\" = 1 AND \"type\" = 'asset' ORDER BY \"code\"")) {
        const bool cashOrBank =
            a.systemKey == QLatin1String(SystemKey::cash) || a.systemKey == QLatin1String(SystemKey::bank);
        const bool plainCurrentAsset = !a.systemKey && a.groupName == QLatin1String("Current Assets");
        if (cashOrBank || a.isBankAccount || plainCurrentAsset)
            kept.push_back(std::move(a));
    }
    return kept;
}

QFuture<void> rebuildLedger(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { rebuildLedger(ex, db); });
}
