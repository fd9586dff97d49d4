#pragma once

#include "data/database/bank/bank_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/accounts_table.h"
#include "data/tables/bank_imports_table.h"
#include "data/tables/bank_rules_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/parties_table.h"

// The executor forms of bank_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// ---- Import ------------------------------------------------------------------------------------------

// The fingerprint of every line of the account, whatever its status or statement.
QSet<QString> existingFingerprints(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// How many lines of the account hold each fingerprint, whatever their status or statement.
QHash<QString, int64_t> existingFingerprintCounts(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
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
// trimmed narration or "Bank statement"; the line's account paid into or from), marks the line posted and
// writes the voucher's journal entry, all before the commit: a line marked posted always has its entry in the
// ledger.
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

// The statements, for the benchmark.
namespace banksql {
extern const char *const kFingerprints;
extern const char *const kTxnPage;
} // namespace banksql
