#pragma once

#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"
#include "data/database/accounting/ledger_queries.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

Q_DECLARE_METATYPE(Party)

class AppDatabase;
class QObject;
struct Voucher;

// Parties and their money: balances from the opening balance and the party's own vouchers (never the
// journal), the party ledger from the journal lines that carry the party, who owes and who is owed, unpaid
// sales and the party's statement.
//
// A balance is positive when the party owes the business and negative when the business owes the party.
// Every voucher that is not cancelled adds by its type: sale, purchase return and other income add
// total − amount paid; purchase, sales return and expense take it away; a receipt (payment_in) takes its
// whole total away and a payment out adds it; production runs and the non-posting documents add nothing.

// Amounts within this of zero count as settled.
inline constexpr double kSettledWithin = 0.005;

// One party who owes or is owed: `balance` is the amount, positive in both lists.
struct PartyBalanceRow
{
    double balance = 0;
    int64_t id = 0;
    QString name{};
    std::optional<QString> phone{};
    bool operator==(const PartyBalanceRow &) const = default;
};

// A sale of the party that is not paid in full inside the invoice.
struct UnpaidSale
{
    QDateTime date{};
    std::optional<QString> docNo{};
    double due = 0; // total − amount paid
    int64_t number = 0;
    bool operator==(const UnpaidSale &) const = default;
};

// A party as the party list shows it.
struct PartyListRow
{
    Party party{};
    double balance = 0;
    bool operator==(const PartyListRow &) const = default;
};

// The totals of the home screen's figures: the balances above zero, and the absolute balances below zero.
struct PartyTotals
{
    double receivable = 0;
    double payable = 0;
    bool operator==(const PartyTotals &) const = default;
};

// The same operations on the database's worker, for screens.
[[nodiscard]] QFuture<double> partyBalance(AppDatabase &db, int64_t partyId);
[[nodiscard]] QFuture<double> partyBalanceAsOf(AppDatabase &db, int64_t partyId, const QDateTime &moment);
[[nodiscard]] QFuture<std::unordered_map<int64_t, double>> partyBalances(AppDatabase &db);
[[nodiscard]] QFuture<AccountLedger> partyLedger(AppDatabase &db, int64_t partyId, const QDateTime &from,
                                                 const QDateTime &to);
[[nodiscard]] QFuture<AccountLedger> partyLedgerPage(AppDatabase &db, int64_t partyId, const QDateTime &from,
                                                     const QDateTime &to, std::optional<LedgerCursor> after,
                                                     int limit);
[[nodiscard]] QFuture<std::vector<UnpaidSale>> unpaidSales(AppDatabase &db, int64_t partyId);
[[nodiscard]] QFuture<std::optional<Party>> partyById(AppDatabase &db, int64_t partyId);
[[nodiscard]] QFuture<std::vector<Party>> allParties(AppDatabase &db);
[[nodiscard]] QFuture<QStringList> otherLedgerNames(AppDatabase &db, std::optional<int64_t> partyId,
                                                   std::optional<int64_t> accountId);
[[nodiscard]] QFuture<bool> isInterStateParty(AppDatabase &db, const std::optional<std::int64_t> &partyId);
[[nodiscard]] QFuture<Party> saveParty(AppDatabase &db, const PartiesChanges &values,
                                       std::optional<int64_t> id = std::nullopt);

// Watched: delivered to `context` now and after every write through `db` that touches what they read (the
// parties and the vouchers).
sql::WatchHandle watchPartyList(AppDatabase &db, QObject *context, const QString &search,
                                std::function<void(const std::vector<PartyListRow> &)> onRows,
                                std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchReceivables(AppDatabase &db, QObject *context,
                                  std::function<void(const std::vector<PartyBalanceRow> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchPayables(AppDatabase &db, QObject *context,
                               std::function<void(const std::vector<PartyBalanceRow> &)> onRows,
                               std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchPartyTotals(AppDatabase &db, QObject *context, std::function<void(const PartyTotals &)> onTotals,
                                  std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchPartyBalance(AppDatabase &db, QObject *context, int64_t partyId,
                                   std::function<void(const double &)> onBalance,
                                   std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchPartyStatement(AppDatabase &db, QObject *context, int64_t partyId,
                                     std::function<void(const std::vector<Voucher> &)> onRows,
                                     std::function<void(std::exception_ptr)> onError = {});

// The home screen's figures: the sales of one day and the parties' receivable and payable totals (as
// partyTotals gives them), from one statement.
struct DashboardTotals
{
    double payable = 0;
    double receivable = 0;
    double todaySales = 0;
    bool operator==(const DashboardTotals &) const = default;
};

// Watched: delivered now and after every write through `db` to the parties or the vouchers. The day is the one
// of `today` (its local midnight to the next), fixed for the life of the watch.
sql::WatchHandle watchDashboardTotals(AppDatabase &db, QObject *context, const QDate &today,
                                      std::function<void(const DashboardTotals &)> onTotals,
                                      std::function<void(std::exception_ptr)> onError = {});

sql::WatchHandle watchPartySearch(AppDatabase &db, QObject *context, const QString &query,
                                  std::function<void(const std::vector<Party> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError = {});

// Every account by name (stable for equal names) and every party, watched together: the choices of the
// ledger picker.
struct LedgerChoices
{
    std::vector<Account> accounts;
    std::vector<Party> parties;
};
sql::WatchHandle watchLedgerChoices(AppDatabase &db, QObject *context,
                                    std::function<void(const LedgerChoices &)> onChoices,
                                    std::function<void(std::exception_ptr)> onError = {});
