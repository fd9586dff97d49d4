#pragma once

#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Starting a new financial year as a company book of its own: the masters of the old book are read once, with
// every balance as of the split date, and written into an empty book as its openings.

struct FinancialYearSplitSummary
{
    int accountsCarried = 0;
    int partiesCarried = 0;
    int itemsCarried = 0;
    bool operator==(const FinancialYearSplitSummary &) const = default;
};

// What the old book hands to the new one, read in one pass before anything is written.
struct FinancialYearCarry
{
    QDateTime splitDate;
    std::vector<AccountGroup> groups;            // table order
    std::vector<std::pair<Account, double>> accounts; // table order, with the balance carried
    std::vector<std::pair<Party, double>> parties;    // table order, with the balance as of the split date
    std::vector<std::pair<Item, double>> items;       // table order, with the stock as of the split date
    std::vector<AppUser> users;
    std::vector<std::pair<QString, QString>> settings; // every row, "blob_" rows included
    std::map<QString, int64_t> highestNumbers;           // per numbered type, dated before the split date
};

// The voucher types whose start numbers a continued numbering carries, in the order they are written.
const std::vector<QString> &carriedNumberingTypes();
// The settings key of a type's start number ("invoice_start_number" for a sale).
QString startNumberKey(const QString &type);

// Reads the old book as of `splitDate`. Account balances come from the journal (income and expense closed
// into capital, see the definition); party balances and item stock come from one grouped query each.
FinancialYearCarry readFinancialYearCarry(sql::Executor &ex, const AppDatabase &db, const QDateTime &splitDate);

// Writes the carry into an empty book in one transaction, then posts its openings inside it. With
// `restartNumbering` every series and start number begins again at 1; otherwise each numbered type continues
// after its highest number before the split date.
FinancialYearSplitSummary writeFinancialYearCarry(sql::Executor &ex, AppDatabase &target,
                                                  const FinancialYearCarry &carry, bool restartNumbering);

// Both steps: reads `source` and fills `target`, each on its own worker; waits for both. Throws whatever
// either raises; the target then holds nothing of the carry.
FinancialYearSplitSummary splitFinancialYearInto(AppDatabase &source, AppDatabase &target, bool restartNumbering,
                                                 const QDateTime &splitDate);
