#pragma once

#include "core/accounting/records.h"
#include "core/auth/records.h"
#include "core/items/records.h"
#include "core/parties/records.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class AppDatabase;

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

// Both steps: reads `source` and fills `target`, each on its own worker; waits for both. Throws whatever
// either raises; the target then holds nothing of the carry.
FinancialYearSplitSummary splitFinancialYearInto(AppDatabase &source, AppDatabase &target, bool restartNumbering,
                                                 const QDateTime &splitDate);
