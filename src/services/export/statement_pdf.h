#pragma once

#include "data/database/reports/statement_queries.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QImage>
#include <QString>

#include <vector>

class AppDatabase;

// The trial balance, the profit and loss and the balance sheet on A4 (portrait, 28 pt margins): a header block once at the top
// (logo, business name, address, phone and GSTIN at the left; the title and "As at <d MMM yyyy>" at the right),
// then the statement. Amounts read "#,##,##0.00" with a leading "-" and no currency sign.

// What the header tells about the seller, read afresh for every document: "address", "phone" and "gstin" as
// stored (empty when missing), and the logo (null when missing or not an image).
struct StatementSeller
{
    QString address;
    QString phone;
    QString gstin;
    QImage logo;
};

// The plain layout lists every row with a debit or a credit (code, account, type, and its balance on its side,
// as the tab shows it); the grouped one the groups rollUpTrialBalance makes of them. Zero amounts are empty cells; the totals follow the table,
// and "Nothing posted yet." when it has no rows. The table's heading row repeats on every page.
QByteArray renderTrialBalancePdf(const QDate &asOf, const QString &businessName, const StatementSeller &seller,
                                 bool grouped, const std::vector<TrialBalanceRow> &rows);
// Assets, liabilities and equity (grouped by groupPlRowsByGroup, each group closed by its total), the profit,
// the totals, and a red "Difference — books do not balance: " line when the sides differ by a paisa or more.
QByteArray renderBalanceSheetPdf(const QDate &asOf, const BalanceSheet &sheet, const QString &businessName,
                                 const StatementSeller &seller);
// Income, expenses, the opening and closing stock, gross and net profit of the period [from, to] (its last day
// included), headed "<from> to <to>", as the profit and loss tab shows them.
QByteArray renderProfitLossPdf(const QDate &from, const QDate &to, const ProfitAndLoss &pl, const QString &businessName,
                               const StatementSeller &seller);

// Read the seller on the database's worker, then draw on a pool thread.
[[nodiscard]] QFuture<QByteArray> buildTrialBalancePdf(const QDate &asOf, const QString &businessName,
                                                       AppDatabase &db, bool grouped,
                                                       std::vector<TrialBalanceRow> rows);
[[nodiscard]] QFuture<QByteArray> buildProfitLossPdf(const QDate &from, const QDate &to, ProfitAndLoss pl,
                                                     const QString &businessName, AppDatabase &db);
[[nodiscard]] QFuture<QByteArray> buildBalanceSheetPdf(const QDate &asOf, BalanceSheet sheet,
                                                       const QString &businessName, AppDatabase &db);
