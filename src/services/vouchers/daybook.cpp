/*
 * Holds the daybook's rules as plain functions without state: the periods with their names and
 * date ranges, the voucher types, and each row's subtitle, actions and money direction. Periods,
 * types and actions travel as string keys, so a new key must be added to its list and to the
 * functions that compare against it.
 */
#include "services/vouchers/daybook.h"

#include "core/format/format.h"

const QStringList &daybookPeriodKeys()
{
    static const QStringList keys{QStringLiteral("all"), QStringLiteral("month"), QStringLiteral("last"),
                                  QStringLiteral("quarter"), QStringLiteral("fy")};
    return keys;
}

QString daybookPeriodEntry(const QString &key)
{
    if (key == QLatin1String("month"))
        return QStringLiteral("This month");
    if (key == QLatin1String("last"))
        return QStringLiteral("Last month");
    if (key == QLatin1String("quarter"))
        return QStringLiteral("Last 3 months");
    if (key == QLatin1String("fy"))
        return QStringLiteral("Financial year");
    // "all" and any unknown key end here, matching daybookPeriodRange, which sets no limits for
    // them.
    return QStringLiteral("All time");
}

// Ranges made here run from the start of the first day to the start of the day after the last. For
// 15 Jan 2025, "month" is 1 Jan to 1 Feb 2025 and "last" is 1 Dec 2024 to 1 Jan 2025. `fyStart`
// counts only for "fy"; no range means no limit.
std::optional<DateRange> daybookPeriodRange(const QString &key, const QDate &today, std::optional<int> fyStart)
{
    const QDate first(today.year(), today.month(), 1);
    const auto range = [](const QDate &from, const QDate &to) {
        return DateRange{from.startOfDay(), to.startOfDay()};
    };
    if (key == QLatin1String("month"))
        return range(first, first.addMonths(1));
    if (key == QLatin1String("last"))
        return range(first.addMonths(-1), first);
    // The current month and the two before it, not a calendar quarter: 15 Jan 2025 gives 1 Nov
    // 2024 to 1 Feb 2025.
    if (key == QLatin1String("quarter"))
        return range(first.addMonths(-2), first.addMonths(1));
    if (key == QLatin1String("fy"))
        return fyStart ? financialYearStarting(*fyStart) : financialYearOf(today);
    return std::nullopt;
}

QString daybookPeriodLabel(const QString &key, std::optional<int> fyStart)
{
    // Only a chosen year is named; "fy" without one keeps the general "Financial year", though its
    // range follows today's date.
    if (key == QLatin1String("fy") && fyStart)
        return financialYearLabel(*fyStart);
    return daybookPeriodEntry(key);
}

const QStringList &daybookTypes()
{
    static const QStringList types{QStringLiteral("sale"),       QStringLiteral("purchase"),
                                   QStringLiteral("sales_return"), QStringLiteral("purchase_return"),
                                   QStringLiteral("payment_in"), QStringLiteral("payment_out"),
                                   QStringLiteral("expense"),    QStringLiteral("income"),
                                   QStringLiteral("production")};
    return types;
}

QString daybookSubtitle(const DaybookRow &row, const DaybookDisplayOptions &options)
{
    const Voucher &v = row.voucher;
    QStringList parts;
    if (v.status == QLatin1String("cancelled"))
        parts << QStringLiteral("CANCELLED");
    // "Cash" can appear twice in one subtitle: here for a row without a party name, and at the end
    // for one without a money account name.
    parts << row.partyName.value_or(QStringLiteral("Cash"));
    parts << dmy(v.date);
    // Notes of blanks alone are left out, which keeps an empty part from showing between two
    // separators.
    if (options.narration && v.notes && !v.notes->trimmed().isEmpty())
        parts << v.notes->trimmed();
    if (options.reference && v.docNo && !v.docNo->trimmed().isEmpty())
        parts << v.docNo->trimmed();
    if (options.gstAmount && v.taxAmount != 0)
        parts << QStringLiteral("GST ") + inr(v.taxAmount);
    if (options.paymentMode)
        parts << row.moneyAccountName.value_or(QStringLiteral("Cash"));
    return parts.join(QStringLiteral(" · "));
}

// A live sale offers edit, cancel, history and delete; a cancelled one only history and delete. A
// live "production" voucher can be cancelled but not edited, as it is missing from the editable
// list.
QStringList daybookRowActions(const QString &type, bool cancelled)
{
    static const QStringList editable{QStringLiteral("sale"),       QStringLiteral("purchase"),
                                      QStringLiteral("sales_return"), QStringLiteral("purchase_return"),
                                      QStringLiteral("payment_in"), QStringLiteral("payment_out"),
                                      QStringLiteral("expense"),    QStringLiteral("income")};
    QStringList actions;
    if (!cancelled && editable.contains(type))
        actions << QStringLiteral("edit");
    if (!cancelled)
        actions << QStringLiteral("cancel");
    actions << QStringLiteral("history") << QStringLiteral("delete");
    return actions;
}

// Judged by type alone, so a sale counts as money in even while unpaid. Every type not named,
// "production" among them, gives false.
bool daybookIsMoneyIn(const QString &type)
{
    return type == QLatin1String("sale") || type == QLatin1String("purchase_return") ||
           type == QLatin1String("payment_in") || type == QLatin1String("income");
}
