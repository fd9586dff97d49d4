/*
 * Turns postings into journal entries and resolves the accounts they land on. A posting names its
 * account by id or by system key; _writeEntry checks the list, copies the key map from
 * systemAccounts, and _accountOf resolves each line, creating a default account when no account
 * carries the key. The map is cached in AppDatabase behind a mutex, so code that changes which
 * account carries a key must call _invalidateAccountCache. Opening balances use the same writer,
 * after the previous opening entry is deleted. JournalBatchWriter applies the same check and
 * lookup but leaves the transaction to its caller.
 */
#include "data/database/accounting/accounting_queries_worker.h"

#include "core/accounting/chart_of_accounts.h"
#include "core/accounting/system_keys.h"
#include "data/database/store/system_account_cache.h"
#include "data/database/store/app_database.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"

#include <cmath>
#include <map>
#include <string>

namespace {

// Amounts within half a paisa of zero count as zero.
constexpr double kZeroTolerance = 0.005;
constexpr int kMaxAccountCodeLength = 12;

QString _latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// The code is passed apart from the seed because the seeded one may already be taken. groupId
// stays unset here: ensureChartOfAccounts adds it, while an account re-created by
// _ensureSystemAccount carries the group's name alone.
AccountsChanges _seedChanges(const SeedAccount &seed, const QString &code)
{
    AccountsChanges c = AccountsChanges::insert(code, QString::fromUtf8(seed.name), accountTypeName(seed.type));
    c.groupName = std::optional<QString>(QString::fromUtf8(seed.groupName));
    c.systemKey = seed.systemKey ? std::optional<QString>(_latin1(*seed.systemKey)) : std::nullopt;
    c.isBankAccount = seed.systemKey && QLatin1String(*seed.systemKey) == QLatin1String(SystemKey::bank);
    return c;
}

QString _openingNarration(const QString &name)
{
    return QStringLiteral("Opening balance — ") + name;
}

// The key is turned into an account id later, by _accountOf, when the entry is written.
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
    // Written as a negated "within tolerance" so that a NaN sum, which fails every comparison, is
    // refused too. Debits of 100.004 against credits of 100 pass; 100.01 against 100 does not.
    if (!(std::fabs(debits - credits) <= kZeroTolerance))
        throw JournalEntryError("The debits of a journal entry do not equal its credits; the entry was not written.");
}

// The account a posting names: its id, else the system account of its key (created when the chart lacks it).
int64_t _accountOf(sql::Executor &ex, AppDatabase &db, const Posting &p, SystemAccountMap &map)
{
    if (p.accountId)
        return *p.accountId;
    // The dereference relies on _checkEntry having refused postings without an account; both
    // writers call it first.
    if (const auto it = map.constFind(*p.systemKey); it != map.constEnd())
        return it.value();
    return _ensureSystemAccount(ex, db, *p.systemKey, map);
}


} // namespace

bool ensureChartOfAccounts(sql::Executor &ex, AppDatabase &db)
{
    return sql::transaction(ex, [&] {
        // One account of any kind is enough to skip the seeding, so a chart the user has trimmed
        // is not filled up again.
        if (std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"accounts\"")) > 0)
            return false;
        std::map<QString, int64_t> groupIds;
        for (const SeedGroup &g : defaultChartGroups()) {
            // The type is part of the key so that groups of the same name under different types
            // stay apart.
            const QString key = accountTypeName(g.type) + QStringLiteral("::") + QString::fromUtf8(g.name);
            groupIds[key] = db.accountGroups().insert(
                ex, AccountGroupsChanges::insert(QString::fromUtf8(g.name), accountTypeName(g.type)));
        }
        for (const SeedAccount &seed : defaultChart()) {
            AccountsChanges c = _seedChanges(seed, _latin1(seed.code));
            // The key must be built exactly as in the loop above; at() throws when a seed account
            // names a group that was not seeded.
            c.groupId = std::optional<int64_t>(
                groupIds.at(accountTypeName(seed.type) + QStringLiteral("::") + QString::fromUtf8(seed.groupName)));
            db.accounts().insert(ex, c);
        }
        // A map read while the table was still empty may be cached; without this, keyed postings
        // would not find the seeded accounts.
        _invalidateAccountCache(db);
        return true;
    });
}

SystemAccountMap systemAccounts(sql::Executor &ex, AppDatabase &db)
{
    SystemAccountCache &cache = db.systemAccountCache();
    {
        // The lock covers just the copy and is released before the query. Callers get their own
        // map, so adding a key to it leaves the cache as it was.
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

// Runs when a key is missing from the caller's map. It updates that map as well as the table, so a
// second line with the same key in one entry finds the new account instead of creating another.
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
    // Does nothing when the code chosen above is free. Otherwise it tries "4050-2", "4050-3" and
    // so on until one is unused.
    for (int n = 2; taken(code); ++n)
        code = seedCode + QLatin1Char('-') + QString::number(n);
    const int64_t id = db.accounts().insert(ex, _seedChanges(*seed, code));
    map.insert(key, id);
    // The shared cache still lacks the new key, so it is dropped and the next systemAccounts call
    // reads the table again.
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
        // One map serves the whole entry and is passed on by reference, so accounts created for
        // earlier lines are seen by later ones.
        SystemAccountMap map = systemAccounts(ex, db);
        JournalEntriesChanges entry = JournalEntriesChanges::insert(date);
        entry.narration = narration;
        entry.voucherId = links.voucherId;
        entry.partyOpeningFor = links.partyOpeningFor;
        entry.accountOpeningFor = links.accountOpeningFor;
        const int64_t entryId = db.journalEntries().insert(ex, entry);
        // Lines go in by posting order, which journalLinesFor relies on when it reads them back by
        // id.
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

void postPartyOpening(sql::Executor &ex, AppDatabase &db, int64_t partyId)
{
    sql::transaction(ex, [&] {
        // Deleting comes before the early return, so a party that is gone or whose balance is now
        // zero ends up with no opening entry.
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"party_opening_for\" = ?", {partyId});
        const auto party = db.parties().byId(ex, partyId);
        if (!party || party->openingBalance == 0)
            return;
        const double b = party->openingBalance;
        const double a = std::fabs(b);
        // Positive: the party owes the business (debtors); negative: the business owes the party (creditors).
        std::vector<Posting> lines;
        // A balance of -250 gives creditors a credit of 250 and opening equity a debit of 250. The
        // party id goes on the debtors or creditors line, not on the equity line.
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
        // This account is the other side of each opening entry; posting its own balance would
        // debit and credit the same account.
        if (account->systemKey == QLatin1String(SystemKey::openingEquity))
            return;
        const double b = account->openingBalance;
        const double a = std::fabs(b);
        const AccountType type = accountTypeFrom(account->type);
        // A positive balance sits on the side of the account's nature: debit for assets and expenses.
        const bool debitNatured = type == AccountType::asset || type == AccountType::expense;
        // True when the account's own line is a debit. Asset with 500: true == true, debit 500.
        // Liability with 500: false == true, credit 500. Asset with -200: true == false, credit
        // 200.
        const bool accountDebit = debitNatured == (b > 0);
        Posting own;
        own.accountId = accountId;
        (accountDebit ? own.debit : own.credit) = a;
        // Takes the opposite side with the same amount, so the pair balances whatever the sign or
        // type.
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
    // Accepts a space between date and time: "2024-04-01 09:30:00" becomes "2024-04-01T09:30:00"
    // before the ISO parse. The size test keeps at(10) within the text.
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

// Both statements and the key map are taken once, here. The map is a private copy, so a later
// change to system keys elsewhere does not reach this writer; accounts it creates itself are added
// to the copy by _accountOf.
JournalBatchWriter::JournalBatchWriter(sql::Executor &ex, AppDatabase &db)
    : m_ex(ex), m_db(db), m_map(systemAccounts(ex, db)),
      m_entry(ex.cachedStatement("INSERT INTO \"journal_entries\" (\"date\", \"voucher_id\", "
                                 "\"party_opening_for\", \"account_opening_for\", \"narration\") "
                                 "VALUES (?, ?, ?, ?, ?)")),
      m_line(ex.cachedStatement("INSERT INTO \"journal_lines\" (\"entry_id\", \"account_id\", \"party_id\", "
                                "\"debit\", \"credit\", \"note\") VALUES (?, ?, ?, ?, ?, ?)"))
{
    // Six is the width of the larger insert, the journal line; the buffer is then reused for each
    // row.
    m_args.reserve(6);
}

void JournalBatchWriter::write(int64_t dateSeconds, const std::optional<QString> &narration,
                               const std::vector<Posting> &postings, const EntryLinks &links)
{
    if (postings.empty())
        return;
    // Refuses the entry before its header is inserted. A failure after that point leaves rows
    // behind that the caller's transaction has to roll back, since no savepoint is opened here.
    _checkEntry(postings);
    const auto nullable = [](const std::optional<int64_t> &v) { return v ? sql::SqlValue(*v) : sql::SqlValue(); };
    m_args.clear();
    // Values are bound by position, so this order must match the column list in the constructor:
    // date, voucher, party opening, account opening, narration.
    m_args.emplace_back(dateSeconds);
    m_args.push_back(nullable(links.voucherId));
    m_args.push_back(nullable(links.partyOpeningFor));
    m_args.push_back(nullable(links.accountOpeningFor));
    m_args.push_back(narration ? sql::SqlValue(*narration) : sql::SqlValue());
    m_ex.run(m_entry, m_args);
    // Must be read before the loop: each line inserted, and any account _accountOf creates,
    // changes the last row id.
    const int64_t entryId = m_ex.lastInsertRowId();
    for (const Posting &p : postings) {
        m_args.clear();
        m_args.emplace_back(entryId);
        m_args.emplace_back(_accountOf(m_ex, m_db, p, m_map));
        m_args.push_back(nullable(p.partyId));
        m_args.emplace_back(p.debit);
        m_args.emplace_back(p.credit);
        m_args.push_back(p.note ? sql::SqlValue(*p.note) : sql::SqlValue());
        m_ex.run(m_line, m_args);
    }
}

std::optional<Account> accountById(sql::Executor &ex, const AppDatabase &db, int64_t accountId)
{
    return db.accounts().byId(ex, accountId);
}

std::vector<Account> moneyAccounts(sql::Executor &ex, const AppDatabase &db)
{
    std::vector<Account> kept;
    // The query narrows to active assets in code order; the finer choice below keeps that order.
    for (Account &a : db.accounts().select(ex, "WHERE \"active\" = 1 AND \"type\" = 'asset' ORDER BY \"code\"")) {
        const bool cashOrBank =
            a.systemKey == QLatin1String(SystemKey::cash) || a.systemKey == QLatin1String(SystemKey::bank);
        // An account with a system key does not qualify by its group, so other system accounts
        // filed there stay out. The group text has to match exactly; a longer group path does not
        // count.
        const bool plainCurrentAsset = !a.systemKey && a.groupName == QLatin1String("Current Assets");
        if (cashOrBank || a.isBankAccount || plainCurrentAsset)
            kept.push_back(std::move(a));
    }
    return kept;
}
