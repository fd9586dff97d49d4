/*
 * Takes bank statement lines from import to the ledger. An import stores the lines the account
 * does not hold yet, then the active rules give pending lines a party or account head, and lines
 * with such a target become vouchers, either through a rule's auto-post or on request. Unposting
 * and deleting an import undo this by removing the linked vouchers. The list functions join rows
 * with readable names and counts for screens. At the end, each database overload queues its
 * executor form on the worker, and the watchers rerun the list readers.
 */
#include "data/database/bank/bank_queries_worker.h"

#include "core/import/import_limits.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace banksql {
const char *const kFingerprints = "SELECT fingerprint FROM bank_txns WHERE account_id = ?";
const char *const kFingerprintCounts =
    "SELECT fingerprint, COUNT(*) FROM bank_txns WHERE account_id = ? GROUP BY fingerprint";
// The id settles the order of lines with the same date, so the limit cuts the list at a stable
// place.
const char *const kTxnPage = "WHERE \"account_id\" = ? AND \"status\" = ? ORDER BY \"date\", \"id\" LIMIT ?";
} // namespace banksql

namespace {

// Each comparison yields 0 or 1, so its sum is a count. SUM over no rows is NULL, hence the
// COALESCE for an account without lines.
const char *const kCountsOfAccount =
    "SELECT COALESCE(SUM(status = 'ignored'), 0), COALESCE(SUM(status = 'pending'), 0), "
    "COALESCE(SUM(status = 'posted'), 0) FROM bank_txns WHERE account_id = ?";
// Needs no COALESCE because a group has at least one row; an account without lines is simply
// absent from the result.
const char *const kCountsByAccount =
    "SELECT account_id, SUM(status = 'ignored'), SUM(status = 'pending'), SUM(status = 'posted') "
    "FROM bank_txns GROUP BY account_id";
const char *const kCountsOfImport =
    "SELECT COALESCE(SUM(status = 'posted'), 0), COUNT(*) FROM bank_txns WHERE import_id = ?";
const char *const kCountsByImportOfAccount =
    "SELECT import_id, SUM(status = 'posted'), COUNT(*) FROM bank_txns WHERE account_id = ? GROUP BY import_id";
const char *const kPartyName = "SELECT name FROM parties WHERE id = ?";
const char *const kAccountName = "SELECT name FROM accounts WHERE id = ?";

// Midnight in local time. Statement dates have no time of day, so the stored lines and the
// import's date range use the same start of day.
QDateTime _dayStart(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// Names of parties and ledgers read once per id for one list.
class TargetNames
{
public:
    TargetNames(sql::Executor &ex) : m_ex(ex) {}

    // The party wins when both ids are set, as it does in postBankTxn. An id whose row is gone
    // gets the generic word, while `none` is used only when neither id is set.
    QString label(std::optional<int64_t> partyId, std::optional<int64_t> accountId, const QString &none)
    {
        if (partyId)
            return name(m_parties, kPartyName, *partyId).value_or(QStringLiteral("Party"));
        if (accountId)
            return name(m_accounts, kAccountName, *accountId).value_or(QStringLiteral("Account"));
        return none;
    }

private:
    std::optional<QString> name(std::unordered_map<int64_t, std::optional<QString>> &cache, const char *sqlText,
                                int64_t id)
    {
        auto found = cache.find(id);
        // A missing row is cached as an empty value too, so an unknown id is queried once and not
        // again for every line that uses it.
        if (found == cache.end()) {
            std::optional<QString> value;
            if (const auto row = m_ex.selectOne(sqlText, {id}))
                value = std::get<QString>(row->at(0));
            found = cache.emplace(id, value).first;
        }
        return found->second;
    }

    sql::Executor &m_ex;
    // Kept apart from the accounts because a party and an account can have the same id. Neither
    // cache is refreshed, so an object should serve one list and then be dropped.
    std::unordered_map<int64_t, std::optional<QString>> m_parties;
    std::unordered_map<int64_t, std::optional<QString>> m_accounts;
};

} // namespace

// ---- Import ------------------------------------------------------------------------------------------

QSet<QString> existingFingerprints(sql::Executor &ex, const AppDatabase &, int64_t accountId)
{
    // A set drops repeats: it tells whether a fingerprint is held, not how often. The import
    // itself needs the counts below.
    QSet<QString> out;
    ex.forEachRow(banksql::kFingerprints, {accountId}, [&](sql::Statement &st) { out.insert(st.text(0)); });
    return out;
}

QHash<QString, int64_t> existingFingerprintCounts(sql::Executor &ex, const AppDatabase &, int64_t accountId)
{
    QHash<QString, int64_t> out;
    ex.forEachRow(banksql::kFingerprintCounts, {accountId},
                  [&](sql::Statement &st) { out.insert(st.text(0), st.int64(1)); });
    return out;
}

// `stored` is taken by value because it is used up as a tally. With A stored once and a file of A,
// A, B, the first A lowers the tally to 0 and is skipped, while the second A and B are returned.
// The pointers refer into `rows`, so that list must stay alive and unchanged while the result is
// used.
std::vector<const BankRow *> linesNotYetStored(const QList<BankRow> &rows, QHash<QString, int64_t> stored)
{
    // Counted per fingerprint: a file holding a line n times adds n less the times the account holds it, so a
    // second real ₹20 charge of the day is kept and a re-downloaded overlap is not doubled.
    std::vector<const BankRow *> fresh;
    fresh.reserve(size_t(rows.size()));
    for (const BankRow &row : rows) {
        const auto held = stored.find(row.fingerprint());
        if (held != stored.end() && *held > 0)
            --*held;
        else
            fresh.push_back(&row);
    }
    return fresh;
}

std::optional<BankImport> lastImportWithSignature(sql::Executor &ex, const AppDatabase &db, const QString &signature)
{
    // An empty signature identifies no layout and would otherwise match any import stored with an
    // empty one.
    if (signature.isEmpty())
        return std::nullopt;
    return db.bankImports().selectOne(ex, "WHERE \"header_signature\" = ? ORDER BY \"id\" DESC LIMIT 1", {signature});
}

BankImportOutcome importBankStatement(sql::Executor &ex, AppDatabase &db, const NewBankImport &statement,
                                      std::optional<int64_t> userId)
{
    // The readers give lines within the limits already; whatever hands lines in, none past them is stored.
    QList<BankRow> rows = statement.rows;
    // Runs before the transaction, so an amount past the limit refuses the whole statement with
    // nothing written. An excessive balance is only dropped, and the line is kept. Texts are cut
    // before any fingerprint is taken, so the comparison with stored lines and the value saved
    // below come from the same row contents.
    for (BankRow &row : rows) {
        if (!isImportableAmount(row.amount))
            throw std::invalid_argument(amountTooLargeText(row.amount).toStdString());
        row.narration = cutImportedText(row.narration, kMaxImportedNarration);
        row.reference = cutImportedText(row.reference, kMaxImportedReference);
        if (row.balance && !isImportableAmount(*row.balance))
            row.balance.reset();
    }
    BankImportOutcome outcome = sql::transaction(ex, [&] {
        BankImportOutcome written;
        // Read under the write lock: two windows importing one file write its lines once.
        const std::vector<const BankRow *> fresh =
            linesNotYetStored(rows, existingFingerprintCounts(ex, db, statement.accountId));
        // The two counts add up to the file's lines: of 5 lines with 2 new ones, 3 were already
        // there and 2 are imported.
        written.alreadyThere = int64_t(rows.size() - fresh.size());
        written.imported = int64_t(fresh.size());
        // Leaves importId unset, which tells the code after the transaction to skip the rules. It
        // also guarantees that front() below has a line to read.
        if (fresh.empty())
            return written;
        // The range starts from one line and widens, so the file may list its lines in any order.
        // It covers the newly stored lines only, as does the row count.
        QDate from = fresh.front()->date, to = fresh.front()->date;
        for (const BankRow *row : fresh) {
            from = std::min(from, row->date);
            to = std::max(to, row->date);
        }
        BankImportsChanges head;
        head.columnMap = statement.columnMap;
        head.headerSignature = statement.headerSignature;
        head.fromDate = std::optional<QDateTime>(_dayStart(from));
        head.toDate = std::optional<QDateTime>(_dayStart(to));
        head.rowCount = written.imported;
        // The import is inserted first because each line stores its id.
        const int64_t importId =
            db.bankImports().insert(ex, BankImportsChanges::insert(statement.accountId, statement.fileName, head));
        for (const BankRow *row : fresh) {
            BankTxnsChanges line;
            line.narration = row->narration;
            line.reference = row->reference;
            line.balance = row->balance;
            db.bankTxns().insert(ex, BankTxnsChanges::insert(importId, statement.accountId, _dayStart(row->date),
                                                               row->amount, row->fingerprint(), line));
        }
        written.importId = importId;
        return written;
    });
    // Runs after the import's own transaction has ended, so the lines are stored before any rule
    // is tried. The rules go over all pending lines of the account, not just the ones this import
    // added.
    if (outcome.importId)
        outcome.rules = applyBankRules(ex, db, statement.accountId, userId);
    return outcome;
}

// ---- Rules -------------------------------------------------------------------------------------------

std::vector<BankRule> bankRules(sql::Executor &ex, const AppDatabase &db)
{
    // Lower priority numbers come first and the id breaks ties. This order has a meaning, since
    // the first rule that fits a line is the one used; the active list must sort the same way.
    return db.bankRules().select(ex, "ORDER BY \"priority\", \"id\"");
}

std::vector<BankRule> activeBankRules(sql::Executor &ex, const AppDatabase &db)
{
    return db.bankRules().select(ex, "WHERE \"active\" = 1 ORDER BY \"priority\", \"id\"");
}

// Returns the first rule in list order that fits, so the caller's sorting decides between
// overlapping rules. With "upi" ahead of "upi rent", a line reading "UPI RENT MAY" gets the first.
// The result points into `rules` and lives only as long as that vector; null means no rule fits.
const BankRule *_firstMatchingRule(const std::vector<BankRule> &rules, const QString &narration,
                                   const QString &reference, double amount)
{
    // Both texts are joined by a space, so a pattern may be found in either one or across the two.
    // Lower-casing both sides makes the search ignore case.
    const QString text = (narration + QLatin1Char(' ') + reference).toLower();
    for (const BankRule &rule : rules) {
        // A rule without a target is passed over so that it cannot hide a later rule that has one.
        if (!rule.partyId && !rule.accountHeadId)
            continue;
        // A direction other than "in" or "out" puts no condition on the sign. An amount of zero
        // fits neither of the two.
        if (rule.direction == QLatin1String("in") && !(amount > 0))
            continue;
        if (rule.direction == QLatin1String("out") && !(amount < 0))
            continue;
        const QString pattern = rule.pattern.toLower().trimmed();
        if (text.contains(pattern))
            return &rule;
    }
    return nullptr;
}

// Works in two passes: first every pending line is matched in one transaction, then the lines
// whose rule asks for it are posted one by one. Pending lines that already have a target are tried
// again as well, and `matched` counts them too.
BankRuleOutcome applyBankRules(sql::Executor &ex, AppDatabase &db, int64_t accountId, std::optional<int64_t> userId)
{
    BankRuleOutcome outcome;
    const std::vector<BankRule> rules = activeBankRules(ex, db);
    if (rules.empty())
        return outcome;
    std::vector<int64_t> toPost;
    sql::transaction(ex, [&] {
        const std::vector<BankTxn> lines = db.bankTxns().select(
            ex, "WHERE \"account_id\" = ? AND \"status\" = 'pending' ORDER BY \"date\", \"id\"", {accountId});
        for (const BankTxn &line : lines) {
            const BankRule *rule = _firstMatchingRule(rules, line.narration, line.reference, line.amount);
            if (!rule)
                continue;
            // The party comes first when a rule has both targets, and the other target is passed
            // as none.
            if (rule->partyId)
                setBankTxnMatch(ex, db, line.id, std::nullopt, rule->partyId);
            else
                setBankTxnMatch(ex, db, line.id, rule->accountHeadId, std::nullopt);
            ++outcome.matched;
            if (rule->autoPost)
                toPost.push_back(line.id);
        }
    });
    // Posting waits until the matches are written, because postBankTxn reads the line afresh and
    // needs its target. Each call has its own transaction, so a refused line does not hold back
    // the others.
    for (const int64_t id : toPost) {
        // An empty result means success; a refusal text leaves the line matched but not counted as
        // posted.
        if (!postBankTxn(ex, db, id, userId))
            ++outcome.posted;
    }
    return outcome;
}

int64_t upsertBankRule(sql::Executor &ex, const AppDatabase &db, const BankRulesChanges &rule,
                       std::optional<int64_t> id)
{
    // Without an id a new rule is inserted and its new id returned. With one, the given id comes
    // back even if no row has it, so the return value does not prove that a rule was changed.
    if (!id)
        return db.bankRules().insert(ex, rule);
    db.bankRules().updateById(ex, rule, *id);
    return *id;
}

void deleteBankRule(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    db.bankRules().deleteWhere(ex, "\"id\" = ?", {id});
}

std::vector<BankRuleRow> bankRuleRows(sql::Executor &ex, const AppDatabase &db)
{
    TargetNames names(ex);
    std::vector<BankRuleRow> out;
    for (BankRule &rule : bankRules(ex, db)) {
        // The label is built before the rule is moved into the row, as the move may empty the
        // rule's fields.
        const QString label = names.label(rule.partyId, rule.accountHeadId,
                                          QStringLiteral("Nothing chosen \u2014 this rule does nothing"));
        out.push_back({std::move(rule), label});
    }
    return out;
}

// ---- Lines -------------------------------------------------------------------------------------------

std::optional<QString> postBankTxn(sql::Executor &ex, AppDatabase &db, int64_t txnId, std::optional<int64_t> userId)
{
    std::optional<QString> refusal;
    std::optional<int64_t> voucherId;
    // Reads, checks and writes share one transaction. A refusal sets the text and returns before
    // the first write, so the line stays as it was.
    sql::transaction(ex, [&] {
        const auto line = db.bankTxns().byId(ex, txnId);
        if (!line) {
            refusal = QString::fromUtf8(kBankLineGoneText);
            return;
        }
        // Checked on the freshly read line, so a second call for the same line is refused instead
        // of creating another voucher.
        if (line->status == QLatin1String(bankstatus::posted)) {
            refusal = QString::fromUtf8(kBankLineAlreadyPostedText);
            return;
        }
        // A line stored before imports refused such amounts never becomes a voucher.
        if (!isImportableAmount(line->amount)) {
            refusal = amountTooLargeText(line->amount);
            return;
        }
        if (!line->partyId && !line->accountHeadId) {
            refusal = QString::fromUtf8(kBankLineNoTargetText);
            return;
        }
        // The sign gives the direction and the target gives the kind. An amount of -250 with a
        // party becomes a "payment_out" of 250; +90 with only an account head becomes an "income"
        // of 90.
        const bool in = line->amount > 0;
        const QString type = line->partyId ? QString::fromLatin1(in ? "payment_in" : "payment_out")
                                           : QString::fromLatin1(in ? "income" : "expense");
        // Under the write lock: no other posting can take this number before the voucher is written.
        const int64_t number = nextVoucherNumber(ex, db, type);
        // Vouchers take a positive size, since the type already tells the direction.
        const double size = std::abs(line->amount);
        const QString narration = cutImportedText(line->narration.trimmed(), kMaxImportedNotes);
        VouchersChanges voucher;
        voucher.partyId = line->partyId;
        // The account head is used only when there is no party. The bank account the statement
        // belongs to is always the payment account.
        voucher.accountId = line->partyId ? std::nullopt : line->accountHeadId;
        voucher.paymentAccountId = std::optional<int64_t>(line->accountId);
        // Party payments have a subtotal of zero, while income and expense vouchers carry the full
        // size.
        voucher.subtotal = line->partyId ? 0.0 : size;
        voucher.notes = std::optional<QString>(narration.isEmpty() ? QString::fromUtf8(kBankVoucherDefaultNotes)
                                                                   : narration);
        voucher.createdBy = userId;
        // The voucher must exist before the line is marked, because the mark stores its id, and
        // before postVoucher, which is given that id.
        voucherId = db.vouchers().insert(ex, VouchersChanges::insert(type, number, line->date, size, voucher));
        BankTxnsChanges mark;
        mark.status = QString::fromLatin1(bankstatus::posted);
        mark.voucherId = voucherId;
        db.bankTxns().updateById(ex, mark, txnId);
        // Posted inside the same transaction: a line marked posted always has its voucher in the ledger.
        postVoucher(ex, db, *voucherId);
    });
    if (refusal)
        return refusal;
    return std::nullopt;
}

// Posts every pending line of the account that has a target, oldest first, each in its own
// transaction. Lines without a target are counted in `needTarget`; a line refused for another
// reason, such as its amount, appears in neither count.
BankPostAllOutcome postMatchedBankTxns(sql::Executor &ex, AppDatabase &db, int64_t accountId,
                                       std::optional<int64_t> userId)
{
    BankPostAllOutcome outcome;
    const std::vector<BankTxn> lines = db.bankTxns().select(
        ex, "WHERE \"account_id\" = ? AND \"status\" = 'pending' ORDER BY \"date\", \"id\"", {accountId});
    for (const BankTxn &line : lines) {
        if (!line.partyId && !line.accountHeadId) {
            ++outcome.needTarget;
            continue;
        }
        if (!postBankTxn(ex, db, line.id, userId))
            ++outcome.posted;
    }
    return outcome;
}

// Takes both targets together: pass the chosen one and none for the other. The line's status is
// not touched, so matching alone posts nothing.
void setBankTxnMatch(sql::Executor &ex, const AppDatabase &db, int64_t txnId, std::optional<int64_t> accountHeadId,
                     std::optional<int64_t> partyId)
{
    BankTxnsChanges match;
    match.accountHeadId = accountHeadId;
    match.partyId = partyId;
    db.bankTxns().updateById(ex, match, txnId);
}

// Writes the status as given and neither creates nor removes a voucher. Moving a line into or out
// of posted belongs to postBankTxn and unpostBankTxn, which keep the status and the voucher link
// in step.
void setBankTxnStatus(sql::Executor &ex, const AppDatabase &db, int64_t txnId, const QString &status)
{
    BankTxnsChanges change;
    change.status = status;
    db.bankTxns().updateById(ex, change, txnId);
}

// Puts a line back to pending and deletes its voucher in one transaction. The party or account
// head is not reset, so the line can be posted again without a new match. An unknown id changes
// nothing.
void unpostBankTxn(sql::Executor &ex, const AppDatabase &db, int64_t txnId)
{
    sql::transaction(ex, [&] {
        const auto line = db.bankTxns().byId(ex, txnId);
        if (!line)
            return;
        if (line->voucherId)
            db.vouchers().deleteWhere(ex, "\"id\" = ?", {*line->voucherId});
        // Status and link are reset together, so a pending line does not point to the deleted
        // voucher.
        BankTxnsChanges reset;
        reset.status = QString::fromLatin1(bankstatus::pending);
        reset.voucherId = std::optional<int64_t>();
        db.bankTxns().updateById(ex, reset, txnId);
    });
}

void deleteBankImport(sql::Executor &ex, const AppDatabase &db, int64_t importId)
{
    sql::transaction(ex, [&] {
        // The ids are gathered before the first delete, so the list is complete whatever the
        // deletes do to the lines and their links. Lines never posted have no voucher and are
        // filtered out by the query.
        std::vector<int64_t> vouchers;
        ex.forEachRow("SELECT voucher_id FROM bank_txns WHERE import_id = ? AND voucher_id IS NOT NULL", {importId},
                      [&](sql::Statement &st) { vouchers.push_back(st.int64(0)); });
        for (const int64_t id : vouchers)
            db.vouchers().deleteWhere(ex, "\"id\" = ?", {id});
        db.bankImports().deleteWhere(ex, "\"id\" = ?", {importId});
    });
}

// Gives at most `limit` lines of one status, oldest first, each with the name of its target. One
// TargetNames serves the whole list, so a party that occurs on 50 lines is read once.
std::vector<BankTxnRow> bankTxnRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QString &status,
                                    int limit)
{
    TargetNames names(ex);
    std::vector<BankTxnRow> out;
    for (BankTxn &txn : db.bankTxns().select(ex, banksql::kTxnPage, {accountId, status, int64_t(limit)})) {
        // Taken before the line is moved into the row.
        const QString label = names.label(txn.partyId, txn.accountHeadId, QStringLiteral("Not chosen"));
        out.push_back({std::move(txn), label});
    }
    return out;
}

BankTxnCounts bankTxnCounts(sql::Executor &ex, const AppDatabase &, int64_t accountId)
{
    // An aggregate without GROUP BY gives exactly one row even when no line matches, so the row is
    // used without a check. The columns must stay in the order of the BankTxnCounts fields they
    // fill.
    const auto row = ex.selectOne(kCountsOfAccount, {accountId});
    return BankTxnCounts{sql::integerOf(row->at(0)), sql::integerOf(row->at(1)), sql::integerOf(row->at(2))};
}

// Accounts without lines have no entry, so a caller should read a missing account as zero counts.
std::unordered_map<int64_t, BankTxnCounts> bankTxnCountsByAccount(sql::Executor &ex, const AppDatabase &)
{
    std::unordered_map<int64_t, BankTxnCounts> out;
    ex.forEachRow(kCountsByAccount, {}, [&](sql::Statement &st) {
        out[st.int64(0)] = BankTxnCounts{st.int64(1), st.int64(2), st.int64(3)};
    });
    return out;
}

// Money in offers the income accounts and money out the expense accounts; the parties and other
// ledger accounts are offered for both.
BankMatchChoices bankMatchChoices(sql::Executor &ex, const AppDatabase &db, bool moneyIn)
{
    return BankMatchChoices{allParties(ex, db), accountsOfType(ex, db, moneyIn ? AccountType::income : AccountType::expense),
                            otherLedgerAccounts(ex, db)};
}

bool accountHasBankStatements(sql::Executor &ex, const AppDatabase &, int64_t accountId)
{
    // Looks for an import rather than for lines and stops at the first one found.
    return ex.selectOne("SELECT 1 FROM bank_imports WHERE account_id = ? LIMIT 1", {accountId}).has_value();
}

BankImportCounts bankImportCounts(sql::Executor &ex, const AppDatabase &, int64_t importId)
{
    // The posted count comes first and the total second. An id without lines gives 0 and 0.
    const auto row = ex.selectOne(kCountsOfImport, {importId});
    return BankImportCounts{sql::integerOf(row->at(0)), sql::integerOf(row->at(1))};
}

std::vector<BankImportRow> bankImportRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId)
{
    // Counts for all imports of the account come from one grouped query and are joined by id
    // below, instead of one query per import.
    std::unordered_map<int64_t, BankImportCounts> counts;
    ex.forEachRow(kCountsByImportOfAccount, {accountId}, [&](sql::Statement &st) {
        counts[st.int64(0)] = BankImportCounts{st.int64(1), st.int64(2)};
    });
    std::vector<BankImportRow> out;
    for (BankImport &import : db.bankImports().select(ex, "WHERE \"account_id\" = ? ORDER BY \"id\" DESC", {accountId})) {
        const auto found = counts.find(import.id);
        // An import none of whose lines are stored is missing from the map and gets default
        // counts.
        out.push_back({std::move(import), found == counts.end() ? BankImportCounts{} : found->second});
    }
    return out;
}

// ---- Async wrappers ------------------------------------------------------------------------------------

QFuture<QSet<QString>> existingFingerprints(AppDatabase &db, int64_t accountId)
{
    // As in the other wrappers here, arguments are captured by value because the worker runs after
    // the call returns. The database is captured by reference and must outlive the work.
    return db.run([&db, accountId](sql::Executor &ex) { return existingFingerprints(ex, db, accountId); });
}

QFuture<std::optional<BankImport>> lastImportWithSignature(AppDatabase &db, const QString &signature)
{
    return db.run([&db, signature](sql::Executor &ex) { return lastImportWithSignature(ex, db, signature); });
}

QFuture<BankImportOutcome> importBankStatement(AppDatabase &db, const NewBankImport &statement,
                                               std::optional<int64_t> userId)
{
    // The whole statement, rows included, is copied into the task, so the caller may change or
    // drop its own. An amount past the limit throws inside the worker task, not at this call.
    return db.run([&db, statement, userId](sql::Executor &ex) { return importBankStatement(ex, db, statement, userId); });
}

QFuture<BankRuleOutcome> applyBankRules(AppDatabase &db, int64_t accountId, std::optional<int64_t> userId)
{
    return db.run([&db, accountId, userId](sql::Executor &ex) { return applyBankRules(ex, db, accountId, userId); });
}

QFuture<int64_t> upsertBankRule(AppDatabase &db, const BankRulesChanges &rule, std::optional<int64_t> id)
{
    return db.run([&db, rule, id](sql::Executor &ex) { return upsertBankRule(ex, db, rule, id); });
}

QFuture<void> deleteBankRule(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { deleteBankRule(ex, db, id); });
}

QFuture<std::optional<QString>> postBankTxn(AppDatabase &db, int64_t txnId, std::optional<int64_t> userId)
{
    // The future's value is the refusal text, so a finished future does not by itself mean the
    // line was posted.
    return db.run([&db, txnId, userId](sql::Executor &ex) { return postBankTxn(ex, db, txnId, userId); });
}

QFuture<BankPostAllOutcome> postMatchedBankTxns(AppDatabase &db, int64_t accountId, std::optional<int64_t> userId)
{
    return db.run([&db, accountId, userId](sql::Executor &ex) { return postMatchedBankTxns(ex, db, accountId, userId); });
}

QFuture<void> setBankTxnMatch(AppDatabase &db, int64_t txnId, std::optional<int64_t> accountHeadId,
                              std::optional<int64_t> partyId)
{
    return db.run([&db, txnId, accountHeadId, partyId](sql::Executor &ex) {
        setBankTxnMatch(ex, db, txnId, accountHeadId, partyId);
    });
}

QFuture<void> setBankTxnStatus(AppDatabase &db, int64_t txnId, const QString &status)
{
    return db.run([&db, txnId, status](sql::Executor &ex) { setBankTxnStatus(ex, db, txnId, status); });
}

QFuture<void> unpostBankTxn(AppDatabase &db, int64_t txnId)
{
    return db.run([&db, txnId](sql::Executor &ex) { unpostBankTxn(ex, db, txnId); });
}

QFuture<void> deleteBankImport(AppDatabase &db, int64_t importId)
{
    return db.run([&db, importId](sql::Executor &ex) { deleteBankImport(ex, db, importId); });
}

QFuture<BankTxnCounts> bankTxnCounts(AppDatabase &db, int64_t accountId)
{
    return db.run([&db, accountId](sql::Executor &ex) { return bankTxnCounts(ex, db, accountId); });
}

QFuture<bool> accountHasBankStatements(AppDatabase &db, int64_t accountId)
{
    return db.run([&db, accountId](sql::Executor &ex) { return accountHasBankStatements(ex, db, accountId); });
}

QFuture<BankImportCounts> bankImportCounts(AppDatabase &db, int64_t importId)
{
    return db.run([&db, importId](sql::Executor &ex) { return bankImportCounts(ex, db, importId); });
}

QFuture<BankMatchChoices> bankMatchChoices(AppDatabase &db, bool moneyIn)
{
    return db.run([&db, moneyIn](sql::Executor &ex) { return bankMatchChoices(ex, db, moneyIn); });
}

sql::WatchHandle watchBankTxns(AppDatabase &db, QObject *context, int64_t accountId, const QString &status, int limit,
                               std::function<void(const std::vector<BankTxnRow> &)> onRows,
                               std::function<void(std::exception_ptr)> onError)
{
    // The reader keeps this pointer and runs more than once, so the database must outlive the
    // watch. Account, status and limit are fixed when the watch starts; showing another page or
    // status takes a new watch.
    const AppDatabase *source = &db;
    return db.watch<std::vector<BankTxnRow>>(
        context,
        [source, accountId, status, limit](sql::Executor &ex) {
            return bankTxnRows(ex, *source, accountId, status, limit);
        },
        std::move(onRows), std::move(onError));
}

sql::WatchHandle watchBankTxnCounts(AppDatabase &db, QObject *context,
                                    std::function<void(const std::unordered_map<int64_t, BankTxnCounts> &)> onCounts,
                                    std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    // One watch covers every account, with the counts keyed by account id.
    return db.watch<std::unordered_map<int64_t, BankTxnCounts>>(
        context, [source](sql::Executor &ex) { return bankTxnCountsByAccount(ex, *source); }, std::move(onCounts),
        std::move(onError));
}

sql::WatchHandle watchBankRules(AppDatabase &db, QObject *context,
                                std::function<void(const std::vector<BankRuleRow> &)> onRules,
                                std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<std::vector<BankRuleRow>>(
        context, [source](sql::Executor &ex) { return bankRuleRows(ex, *source); }, std::move(onRules),
        std::move(onError));
}

sql::WatchHandle watchBankImportsForAccount(AppDatabase &db, QObject *context, int64_t accountId,
                                            std::function<void(const std::vector<BankImportRow> &)> onImports,
                                            std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    // Delivers the newest import first, each with its posted and total line counts.
    return db.watch<std::vector<BankImportRow>>(
        context, [source, accountId](sql::Executor &ex) { return bankImportRows(ex, *source, accountId); },
        std::move(onImports), std::move(onError));
}
