#pragma once

#include "core/accounting/financial_year.h"
#include "core/export/daybook_display_options.h"
#include "data/database/vouchers/daybook_queries.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The day book's rules without widgets: its periods, the second line of a row and the row menu.

// The period keys in menu order: "all", "month", "last", "quarter", "fy".
const QStringList &daybookPeriodKeys();
// "All time", "This month", "Last month", "Last 3 months", "Financial year".
QString daybookPeriodEntry(const QString &key);
// The half-open range of a period on `today`'s local calendar: none for "all"; this month; last month; this
// month and the two before it; the financial year starting in `fyStart` (today's when none).
std::optional<DateRange> daybookPeriodRange(const QString &key, const QDate &today, std::optional<int> fyStart);
// The chip text: "FY 2024-25" for a chosen year, else the menu entry.
QString daybookPeriodLabel(const QString &key, std::optional<int> fyStart);

// The type chips after "All", in order: the nine posting types.
const QStringList &daybookTypes();

// The row's second line, " · " between the parts: "CANCELLED" (cancelled only), the party's name or "Cash",
// the date, then as the options ask: the trimmed notes, the trimmed document number, "GST " and the tax
// amount (when not 0), and the money account's name or "Cash".
QString daybookSubtitle(const DaybookRow &row, const DaybookDisplayOptions &options);

// The row menu's entries by the voucher: "edit" (active and with a form), "cancel" (active), "history" and
// "delete" (always).
QStringList daybookRowActions(const QString &type, bool cancelled);

// Whether the voucher counts as money in (green, arrow in): sales, purchase returns, payments in, income.
bool daybookIsMoneyIn(const QString &type);
