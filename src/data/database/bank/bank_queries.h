#pragma once

#include "core/accounting/records.h"
#include "core/bank/records.h"
#include "core/import/statements/bank_statement_parser.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"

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

// The bank store: imported statements (`bank_imports`), their lines (`bank_txns`) and the matching rules
// (`bank_rules`). A line waits as "pending" until it is given a party or a ledger and posted as a voucher of
// its own (a receipt or payment for a party, income or an expense for a ledger, by the sign of its amount),
// or set aside as "ignored". Posting never matches a line against a voucher entered by hand.
//
// Writes that must land whole are one BEGIN IMMEDIATE transaction each: an import with all its lines, a
// posting's number, voucher, journal entry and line update, an undo, and the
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

// The lines of a file that are not stored yet, in file order: of the lines sharing a fingerprint, the first k
// are taken as the k already stored (`stored` counts them per fingerprint) and the rest are new.
std::vector<const BankRow *> linesNotYetStored(const QList<BankRow> &rows, QHash<QString, int64_t> stored);

// The rule that decides a line: the first active rule (in the given order) whose pattern, lower-cased and
// trimmed, occurs in the narration, a space and the reference lower-cased, whose direction allows the amount
// ("in" above 0, "out" below 0, anything else every amount) and which has a party or a ledger.
const BankRule *_firstMatchingRule(const std::vector<BankRule> &rules, const QString &narration,
                                   const QString &reference, double amount);

// ---- On the database's worker, for screens (the executor forms: bank_queries_worker.h) ---------------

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
