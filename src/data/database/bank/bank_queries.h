#pragma once

#include "core/import/bank_statement_parser.h"
#include "data/sql/watch_hub.h"
#include "data/tables/bank_imports_table.h"
#include "data/tables/bank_rules_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The bank store: imported statements (`bank_imports`), their lines (`bank_txns`) and the matching rules
// (`bank_rules`). A line waits as "pending" until it is given a party or a ledger and posted as a voucher of
// its own (a receipt or payment for a party, income or an expense for a ledger, by the sign of its amount),
// or set aside as "ignored". Posting never matches a line against a voucher entered by hand.
//
// Writes that must land whole are one BEGIN IMMEDIATE transaction each: an import with all its lines, a
// posting's number, voucher and line update (the journal entry follows after the commit), an undo, and the
// deletion of a statement with the vouchers posted from it.

namespace bankstatus {
inline constexpr const char *pending = "pending";
inline constexpr const char *posted = "posted";
inline constexpr const char *ignored = "ignored";
} // namespace bankstatus

// The sentences postBankTxn answers with instead of posting.
inline constexpr const char *kBankLineGoneText = "That line no longer exists";
inline constexpr const char *kBankLineAlreadyPostedText = "Already posted";
inline constexpr const char *kBankLineNoTargetText = "Choose a party or an account for this line first";
// The notes of a voucher posted from a line without narration.
inline constexpr const char *kBankVoucherDefaultNotes = "Bank statement";

struct BankRuleOutcome
{
    int64_t matched = 0; // waiting lines a rule gave a target
    int64_t posted = 0;  // of those, lines a rule with automatic posting posted
    bool operator==(const BankRuleOutcome &) const = default;
};

struct BankTxnCounts
{
    int64_t ignored = 0;
    int64_t pending = 0;
    int64_t posted = 0;
    int64_t total() const { return ignored + pending + posted; }
    bool operator==(const BankTxnCounts &) const = default;
};

struct BankImportCounts
{
    int64_t posted = 0;
    int64_t total = 0;
    bool operator==(const BankImportCounts &) const = default;
};

// What "Post matched" did: lines posted, and waiting lines that still have neither a party nor a ledger.
struct BankPostAllOutcome
{
    int64_t posted = 0;
    int64_t needTarget = 0;
    bool operator==(const BankPostAllOutcome &) const = default;
};

// A statement to write: the account, the file's name, the layout it was read with (empty text for a PDF)
// and its header signature, and every line the reading gave, duplicates of earlier imports included.
struct NewBankImport
{
    int64_t accountId = 0;
    QString fileName;
    QString columnMap;
    QString headerSignature;
    QList<BankRow> rows;
};

// What an import wrote: none for the import id when every line was already in the account.
struct BankImportOutcome
{
    std::optional<int64_t> importId;
    int64_t imported = 0;      // lines written
    int64_t alreadyThere = 0;  // lines of the file whose fingerprint the account already held
    BankRuleOutcome rules{};   // applyBankRules over the account's waiting lines, after the commit
    bool operator==(const BankImportOutcome &) const = default;
};

// A line with the name of its party or ledger as the reconcile screen shows it: the party's name ("Party"
// when that party is gone), else the ledger's name ("Account" when gone), else "Not chosen".
struct BankTxnRow
{
    BankTxn txn;
    QString matchLabel;
    bool operator==(const BankTxnRow &) const = default;
};

// A rule with the name of its target: the party's ("Party" when gone), else the ledger's ("Account" when
// gone), else "Nothing chosen — this rule does nothing".
struct BankRuleRow
{
    BankRule rule;
    QString targetLabel;
    bool operator==(const BankRuleRow &) const = default;
};

// A statement with the counts of its lines.
struct BankImportRow
{
    BankImport import;
    BankImportCounts counts;
    bool operator==(const BankImportRow &) const = default;
};

// What a line or a rule can be given: every party by name, the active income heads (money in) or expense
// heads (money out) by code, and the other ledgers (otherLedgerAccounts) by code.
struct BankMatchChoices
{
    std::vector<Party> parties;
    std::vector<Account> heads;
    std::vector<Account> others;
};

// ---- Import ------------------------------------------------------------------------------------------

// The fingerprint of every line of the account, whatever its status or statement.
QSet<QString> existingFingerprints(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// How many lines of the account hold each fingerprint, whatever their status or statement.
QHash<QString, int64_t> existingFingerprintCounts(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// The lines of a file that are not stored yet, in file order: of the lines sharing a fingerprint, the first k
// are taken as the k already stored (`stored` counts them per fingerprint) and the rest are new.
std::vector<const BankRow *> linesNotYetStored(const QList<BankRow> &rows, QHash<QString, int64_t> stored);
// The newest statement of any account read with that header signature; none for the empty text.
std::optional<BankImport> lastImportWithSignature(sql::Executor &ex, const AppDatabase &db, const QString &signature);

// Writes a statement: in one transaction, the lines the account does not hold yet, counted per fingerprint
// (a fingerprint the file holds n times and the account k times gives n - k new lines, the file's first k
// being the ones already there; so lines repeated within a new file are all written), the
// `bank_imports` row (its dates the earliest and latest of those lines, its row count their number) and the
// lines as "pending". Nothing is written when no line is new. After the commit the rules run over the
// account's waiting lines (userId is stored as the creator of what they post). Narrations and references are
// cut to their lengths and a balance past kMaxAmount is stored as none (as the readers give them); a line whose
// amount is past it refuses the whole statement with std::invalid_argument ("Amount too large: …").
BankImportOutcome importBankStatement(sql::Executor &ex, AppDatabase &db, const NewBankImport &statement,
                                      std::optional<int64_t> userId);

// ---- Rules -------------------------------------------------------------------------------------------

// Every rule, active or not, by priority and then id.
std::vector<BankRule> bankRules(sql::Executor &ex, const AppDatabase &db);
std::vector<BankRule> activeBankRules(sql::Executor &ex, const AppDatabase &db);
// The rule that decides a line: the first active rule (in the given order) whose pattern, lower-cased and
// trimmed, occurs in the narration, a space and the reference lower-cased, whose direction allows the amount
// ("in" above 0, "out" below 0, anything else every amount) and which has a party or a ledger.
const BankRule *_firstMatchingRule(const std::vector<BankRule> &rules, const QString &narration,
                                   const QString &reference, double amount);
// Gives each waiting line of the account the target of its first matching rule (a party before a ledger),
// replacing what it held; the targets are written in one transaction. Then each match of a rule with
// automatic posting is posted; a posting that answers a sentence leaves its match and is not counted. No
// active rule: (0, 0) without reading a line.
BankRuleOutcome applyBankRules(sql::Executor &ex, AppDatabase &db, int64_t accountId, std::optional<int64_t> userId);
// Inserts (no id) or updates the present columns of a rule; gives its id. sql::InvalidDataError for a
// pattern shorter than 2 or longer than 120 characters.
int64_t upsertBankRule(sql::Executor &ex, const AppDatabase &db, const BankRulesChanges &rule,
                       std::optional<int64_t> id = std::nullopt);
// Deletes the rule; lines it matched or posted keep their targets.
void deleteBankRule(sql::Executor &ex, const AppDatabase &db, int64_t id);
std::vector<BankRuleRow> bankRuleRows(sql::Executor &ex, const AppDatabase &db);

// ---- Lines -------------------------------------------------------------------------------------------

// Posts one line as a new voucher. Answers, writing nothing, kBankLineGoneText, kBankLineAlreadyPostedText,
// "Amount too large: …" (a line stored before imports refused amounts past kMaxAmount) or kBankLineNoTargetText;
// none on success. The notes are cut to kMaxImportedNotes. One transaction takes the type's next number, inserts the
// voucher (payment_in/payment_out for a party, income/expense for a ledger; a zero amount counts as money
// out; total the amount's size, subtotal that size for income and expense and 0 for payments; notes the
// trimmed narration or "Bank statement"; the line's account paid into or from) and marks the line posted;
// the journal entry is written after the commit.
std::optional<QString> postBankTxn(sql::Executor &ex, AppDatabase &db, int64_t txnId, std::optional<int64_t> userId);
// Posts every waiting line of the account that has a target, by date then id; lines without one are counted.
BankPostAllOutcome postMatchedBankTxns(sql::Executor &ex, AppDatabase &db, int64_t accountId,
                                       std::optional<int64_t> userId);
// Writes both targets of a line at once.
void setBankTxnMatch(sql::Executor &ex, const AppDatabase &db, int64_t txnId, std::optional<int64_t> accountHeadId,
                     std::optional<int64_t> partyId);
// Writes only the status.
void setBankTxnStatus(sql::Executor &ex, const AppDatabase &db, int64_t txnId, const QString &status);
// In one transaction deletes the line's voucher (its journal entry goes with it) and sets the line back to
// "pending" with its target kept. A missing line: nothing.
void unpostBankTxn(sql::Executor &ex, const AppDatabase &db, int64_t txnId);
// In one transaction deletes the vouchers posted from the statement's lines, then the statement and its lines.
void deleteBankImport(sql::Executor &ex, const AppDatabase &db, int64_t importId);

// The account's lines in one status, by date then id, with their match labels; the first `limit` only.
std::vector<BankTxnRow> bankTxnRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QString &status,
                                    int limit);
BankTxnCounts bankTxnCounts(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
BankMatchChoices bankMatchChoices(sql::Executor &ex, const AppDatabase &db, bool moneyIn);
// The counts of every account that has lines, from one grouped query.
std::unordered_map<int64_t, BankTxnCounts> bankTxnCountsByAccount(sql::Executor &ex, const AppDatabase &db);
BankImportCounts bankImportCounts(sql::Executor &ex, const AppDatabase &db, int64_t importId);
// Whether any statement was imported against the account (its delete is then refused by the database).
bool accountHasBankStatements(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// The account's statements, newest first, with their counts from one grouped query.
std::vector<BankImportRow> bankImportRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId);

// ---- The same on the database's worker, for screens --------------------------------------------------

[[nodiscard]] QFuture<QSet<QString>> existingFingerprints(AppDatabase &db, int64_t accountId);
[[nodiscard]] QFuture<std::optional<BankImport>> lastImportWithSignature(AppDatabase &db, const QString &signature);
[[nodiscard]] QFuture<BankImportOutcome> importBankStatement(AppDatabase &db, const NewBankImport &statement,
                                                             std::optional<int64_t> userId);
[[nodiscard]] QFuture<BankRuleOutcome> applyBankRules(AppDatabase &db, int64_t accountId, std::optional<int64_t> userId);
[[nodiscard]] QFuture<int64_t> upsertBankRule(AppDatabase &db, const BankRulesChanges &rule,
                                              std::optional<int64_t> id = std::nullopt);
[[nodiscard]] QFuture<void> deleteBankRule(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<std::optional<QString>> postBankTxn(AppDatabase &db, int64_t txnId, std::optional<int64_t> userId);
[[nodiscard]] QFuture<BankPostAllOutcome> postMatchedBankTxns(AppDatabase &db, int64_t accountId,
                                                              std::optional<int64_t> userId);
[[nodiscard]] QFuture<void> setBankTxnMatch(AppDatabase &db, int64_t txnId, std::optional<int64_t> accountHeadId,
                                            std::optional<int64_t> partyId);
[[nodiscard]] QFuture<void> setBankTxnStatus(AppDatabase &db, int64_t txnId, const QString &status);
[[nodiscard]] QFuture<void> unpostBankTxn(AppDatabase &db, int64_t txnId);
[[nodiscard]] QFuture<void> deleteBankImport(AppDatabase &db, int64_t importId);
[[nodiscard]] QFuture<BankTxnCounts> bankTxnCounts(AppDatabase &db, int64_t accountId);
[[nodiscard]] QFuture<BankImportCounts> bankImportCounts(AppDatabase &db, int64_t importId);
[[nodiscard]] QFuture<bool> accountHasBankStatements(AppDatabase &db, int64_t accountId);
[[nodiscard]] QFuture<BankMatchChoices> bankMatchChoices(AppDatabase &db, bool moneyIn);

// Watched reads: delivered to `context` now and after every write through `db` to what they read.
sql::WatchHandle watchBankTxns(AppDatabase &db, QObject *context, int64_t accountId, const QString &status, int limit,
                               std::function<void(const std::vector<BankTxnRow> &)> onRows,
                               std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchBankTxnCounts(AppDatabase &db, QObject *context,
                                    std::function<void(const std::unordered_map<int64_t, BankTxnCounts> &)> onCounts,
                                    std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchBankRules(AppDatabase &db, QObject *context,
                                std::function<void(const std::vector<BankRuleRow> &)> onRules,
                                std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchBankImportsForAccount(AppDatabase &db, QObject *context, int64_t accountId,
                                            std::function<void(const std::vector<BankImportRow> &)> onImports,
                                            std::function<void(std::exception_ptr)> onError = {});

// The statements, for the benchmark.
namespace banksql {
extern const char *const kFingerprints;
extern const char *const kTxnPage;
} // namespace banksql
