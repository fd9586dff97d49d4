#pragma once

#include "core/export/xlsx_writer.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "data/database/accounting/ledger_queries.h"
#include "data/database/items/stock_queries.h"
#include "data/database/reports/statement_queries.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// Reports turned into workbooks, one function per report. Each is a plain function of a report already
// computed: it reads no database and no settings. Dates are text cells ("dd-MM-yyyy" in rows, "d MMM yyyy"
// in the period line, English month names whatever the computer's language); amounts are number cells
// holding the full value, never rounded on the way in, and the totals a builder adds itself are summed in paise,
// so they are exact two-decimal values. Report sheets open with a title block (business name, title, period, a
// blank row), so their header is row 5.

// One voucher of a register.
struct RegisterRow
{
    QDateTime date;
    QString reference; // the printed number
    QString party;     // the party's name, or "Cash sale" / "Cash purchase"
    std::optional<QString> gstin;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double total = 0;
    double paid = 0;

    bool operator==(const RegisterRow &) const = default;
};

// Party id to balance (positive when the party owes the business); a party missing from the map has 0.
using PartyBalanceMap = std::unordered_map<int64_t, double>;

// One sheet named after `titleOverride`, else the account, else "Account"; the period [start, end).
Workbook ledgerWorkbook(const AccountLedger &ledger, const QString &businessName, const QDateTime &start,
                        const QDateTime &end, const std::optional<QString> &titleOverride = std::nullopt);
// Flat: one row per account that moved; grouped: one row per type and group. `asAt` is the last day included.
Workbook trialBalanceWorkbook(const std::vector<TrialBalanceRow> &rows, const QDate &asAt, const QString &businessName,
                              bool grouped);
Workbook profitLossWorkbook(const ProfitAndLoss &pl, const QString &businessName, const QDateTime &start,
                            const QDateTime &end);
Workbook balanceSheetWorkbook(const BalanceSheet &sheet, const QDate &asAt, const QString &businessName);
// `type`: "sale", "purchase", "sales_return" or "purchase_return" (anything else is read as a purchase type).
Workbook salesRegisterWorkbook(const std::vector<RegisterRow> &rows, const QString &businessName,
                               const QDateTime &start, const QDateTime &end, const QString &type);
// Four sheets without title block: "Parties", "Items", "Stock", "Units".
Workbook mastersWorkbook(const std::vector<Item> &items, const std::vector<Party> &parties,
                         const PartyBalanceMap &balances, const std::vector<StockSummaryRow> &stock,
                         const std::vector<Unit> &units);

// The register's sheet name and title: "Sales Register", "Purchases Register", "Sales Return Register",
// "Purchase Return Register".
QString registerTitle(const QString &type);
// "Negative" below 0, else "Low" at or under a set minimum, else "OK".
QString stockStatus(double stock, const std::optional<double> &minStock);

// The title block: business name (bold), title (bold), period text (an empty cell when empty), a blank row.
void _title(Sheet &sheet, const QString &businessName, const QString &title, const QString &periodText);
// 05-04-2024.
QString _date(const QDate &date);
// 5 Apr 2024.
QString _period(const QDate &date);
// "1 Apr 2024 to 31 Mar 2025" for [1 Apr 2024, 1 Apr 2025).
QString _range(const QDateTime &start, const QDateTime &end);
