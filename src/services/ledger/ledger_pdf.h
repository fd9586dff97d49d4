#pragma once

#include "core/export/ledger_display_options.h"
#include "core/printing/flow_layout.h"
#include "core/settings/settings_map.h"
#include "data/database/accounting/ledger_queries.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>

#include <optional>
#include <vector>

class AppDatabase;

// The letterhead texts of a ledger document, from the settings: "business_name" trimmed ("My Business" when
// missing or blank), and "address", "phone" and "gstin" as stored (empty when missing).
struct LedgerLetterhead
{
    QString businessName;
    QString address;
    QString phone;
    QString gstin;
    QImage logo; // null when there is none

    static LedgerLetterhead fromSettings(const SettingsMap &settings, QImage logo = {});
};

[[nodiscard]] QFuture<QImage> loadLedgerLogo(AppDatabase &db);

// One ledger's section (A4 portrait, 28 pt margins): the letterhead, "LEDGER" with the period, the title and
// group name, and the table of lines shaped by the switches. The table breaks between rows and repeats its
// header on every page.
std::vector<printing::BlockPtr> ledgerPageSection(const LedgerLetterhead &letterhead, const QDateTime &from,
                                                  const QDateTime &to, const std::optional<QString> &groupName,
                                                  const AccountLedger &ledger, const QString &title,
                                                  const LedgerDisplayOptions &options);

// The PDF of one ledger (printing::renderPdf); the group name is dropped when
// `showGroup` is off. Drawing touches no database.
QByteArray renderLedgerPdf(const LedgerLetterhead &letterhead, const AccountLedger &ledger, const QString &title,
                           const std::optional<QString> &groupName, const LedgerDisplayOptions &options,
                           const QDateTime &from, const QDateTime &to);

// Reads the logo on the database's worker, then draws on a pool thread.
[[nodiscard]] QFuture<QByteArray> buildLedgerPdf(AppDatabase &db, const AccountLedger &ledger, const QString &title,
                                                 const std::optional<QString> &groupName,
                                                 const LedgerDisplayOptions &options, const SettingsMap &settings,
                                                 const QDateTime &from, const QDateTime &to);

// "ledger_" + the title's fileNameStem (its letters in every script kept, no path separator, dot or control
// character) + ".pdf"; when the title keeps no letter or digit, the ledger's `fallback` ("Party-12",
// "Account-3", core/format/format.h) + "-Ledger.pdf", as its workbook and its entry in the bulk ZIP are named.
QString ledgerPdfFileName(const QString &title, const QString &fallback);
// The stem of a ledger's file whose title keeps no letter or digit: `fallback` + "-Ledger" ("Party-12-Ledger"),
// "ledger" without a fallback.
QString ledgerFallbackStem(const QString &fallback);

// A balance cell: the amount's absolute value, a blank, and "Dr"/"Cr" by the nature (none for exactly 0).
QString ledgerBalanceCell(AccountType type, double balance);
