#pragma once

#include "core/export/ledger_display_options.h"
#include "core/settings/settings_map.h"
#include "data/database/accounting/ledger_queries.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// One ledger of a bulk print: an account's or a party's, with how to load it for the period.
struct BulkLedgerEntry
{
    QString title;
    std::optional<QString> groupPath; // the account's stored group name; none for a party
    std::function<AccountLedger(sql::Executor &, const AppDatabase &)> loader;
    // What names the ledger's file when its title keeps no letter or digit: "Account-3", "Party-12".
    QString fileFallback{};
};

// A file name for a ledger's title not yet in `used`, which it joins (case-folded): the title's fileNameStem
// (`fallback` + "-Ledger" when it keeps no letter or digit, as the ledger's PDF and workbook are named), then
// ".pdf", or "_2.pdf", "_3.pdf" … while the name is taken in any case.
QString _uniqueFileName(const QString &title, const QString &fallback, QSet<QString> &used);

// The full ledger book: one section per entry, in order, each on new pages with its own letterhead; the
// group line only when `showGroup` is on. Ledgers are loaded one after another on the database's worker and
// drawn on a pool thread; a ledger that fails to load fails the whole book.
[[nodiscard]] QFuture<QByteArray> buildFullLedgerBookPdf(const QString &businessName, AppDatabase &db,
                                                         std::vector<BulkLedgerEntry> entries,
                                                         const LedgerDisplayOptions &options,
                                                         const SettingsMap &settings, const QDateTime &from,
                                                         const QDateTime &to);

// One PDF per entry, in order, each under its unique file name.
[[nodiscard]] QFuture<QList<std::pair<QString, QByteArray>>>
buildSeparateLedgerPdfs(const QString &businessName, AppDatabase &db, std::vector<BulkLedgerEntry> entries,
                        const LedgerDisplayOptions &options, const SettingsMap &settings, const QDateTime &from,
                        const QDateTime &to);

// The entries of the company for [from, to), read on the database's worker.
[[nodiscard]] QFuture<std::vector<BulkLedgerEntry>> ledgerEntries(AppDatabase &db, const QDateTime &from,
                                                                  const QDateTime &to);
