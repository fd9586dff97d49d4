/*
 * Prints many ledgers at once, either as one book or as a list of separately named PDFs. An entry
 * holds a title and a loader, not the ledger itself: the list is made first, the caller passes it
 * on, and the loaders run later in one database job before the drawing starts on the pool. Both
 * outputs share that path and differ in the render function they hand to it. Ledgers and titles
 * are matched by index, so their order must stay the same throughout.
 */
#include "services/ledger/bulk_ledger_pdf_worker.h"

#include "core/format/format.h"
#include "core/platform/future_steps.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "services/ledger/ledger_pdf_worker.h"

#include <QImage>

namespace {

struct LoadedLedgers
{
    QImage logo;
    std::vector<AccountLedger> ledgers;
};

// Loads the logo and every entry's ledger, one after another, on the worker.
QFuture<LoadedLedgers> _load(AppDatabase &db, std::vector<BulkLedgerEntry> entries)
{
    return db.run([&db, entries = std::move(entries)](sql::Executor &ex) {
        LoadedLedgers loaded;
        loaded.logo = loadLedgerLogo(ex, db);
        loaded.ledgers.reserve(entries.size());
        // A loader that throws ends the job, so no book comes out with a ledger missing. Skipping
        // an entry here would shift every later ledger against its title.
        for (const BulkLedgerEntry &entry : entries)
            loaded.ledgers.push_back(entry.loader(ex, db));
        return loaded;
    });
}

LedgerLetterhead _letterhead(const QString &businessName, const SettingsMap &settings, const QImage &logo)
{
    LedgerLetterhead letterhead = LedgerLetterhead::fromSettings(settings, logo);
    // The caller's name replaces whatever the settings gave, so it has to be set after
    // fromSettings.
    letterhead.businessName = businessName;
    return letterhead;
}

// An entry's title, group path and file fallback.
struct LedgerTitle
{
    QString title;
    std::optional<QString> groupPath;
    QString fileFallback;
};
using LedgerTitles = std::vector<LedgerTitle>;

// Loads the entries' ledgers, then, off the worker, hands `render` the letterhead, the ledgers and the entries'
// titles, in the entries' order.
template <typename Render>
auto _loadAndRender(const QString &businessName, AppDatabase &db, std::vector<BulkLedgerEntry> entries,
                    const SettingsMap &settings, Render render)
{
    // Copied out before `entries` is moved into the load below, since the titles cannot be relied
    // on there afterwards.
    LedgerTitles titles;
    for (const BulkLedgerEntry &e : entries)
        titles.push_back({e.title, e.groupPath, e.fileFallback});
    return futures::nextOnPool(
        _load(db, std::move(entries)),
        [businessName, settings, titles = std::move(titles), render = std::move(render)](const LoadedLedgers &loaded) {
            return render(_letterhead(businessName, settings, loaded.logo), loaded.ledgers, titles);
        });
}

} // namespace

// Accounts come first, then parties, each in the order its query gives. The loaders keep just an
// id and the period, so the rows are read when a loader runs. The period is fixed here: the dates
// later given to the PDF builders go only to the rendering, so a caller must pass the same ones or
// the pages are drawn for another period than their rows.
std::vector<BulkLedgerEntry> _entries(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to)
{
    std::vector<BulkLedgerEntry> entries;
    for (const Account &a : allAccounts(ex, db)) {
        entries.push_back({a.name, a.groupName,
                           [id = a.id, from, to](sql::Executor &e, const AppDatabase &d) {
                               return accountLedger(e, d, id, from, to);
                           },
                           accountFileFallback(a.id)});
    }
    for (const Party &p : allParties(ex, db)) {
        entries.push_back({p.name, std::nullopt,
                           [id = p.id, from, to](sql::Executor &e, const AppDatabase &d) {
                               return partyLedger(e, d, id, from, to);
                           },
                           partyFileFallback(p.id)});
    }
    return entries;
}

// `used` holds the case-folded names given so far and must be the same set for the whole batch. If
// the stems stay as typed, "Cash" and then "cash" give Cash.pdf and cash_2.pdf.
QString _uniqueFileName(const QString &title, const QString &fallback, QSet<QString> &used)
{
    QString base = fileNameStem(title);
    if (!hasLetterOrDigit(base))
        base = ledgerFallbackStem(fallback);
    // Names are compared without case: most systems that unpack the archive keep "Cash" and "cash" as one.
    QString name = base + QStringLiteral(".pdf");
    // Tests the whole candidate, so if Cash_2.pdf is already taken by a title of that name, the
    // next duplicate of "Cash" becomes Cash_3.pdf.
    for (int counter = 2; used.contains(name.toCaseFolded()); ++counter)
        name = base + QLatin1Char('_') + QString::number(counter) + QStringLiteral(".pdf");
    used.insert(name.toCaseFolded());
    return name;
}

QFuture<QByteArray> buildFullLedgerBookPdf(const QString &businessName, AppDatabase &db,
                                           std::vector<BulkLedgerEntry> entries, const LedgerDisplayOptions &options,
                                           const SettingsMap &settings, const QDateTime &from, const QDateTime &to)
{
    // The render function captures by value, since it runs after this function has returned and
    // its reference parameters may be gone.
    return _loadAndRender(
        businessName, db, std::move(entries), settings,
        [=](const LedgerLetterhead &letterhead, const std::vector<AccountLedger> &ledgers, const LedgerTitles &titles) {
            printing::FlowDocument doc;
            for (size_t i = 0; i < titles.size(); ++i) {
                doc.blocks.push_back(printing::pageBreak());
                auto section =
                    ledgerPageSection(letterhead, from, to, options.showGroup ? titles[i].groupPath : std::nullopt,
                                      ledgers[i], titles[i].title, options);
                doc.blocks.insert(doc.blocks.end(), section.begin(), section.end());
            }
            return printing::renderPdf(doc);
        });
}

QFuture<QList<std::pair<QString, QByteArray>>>
buildSeparateLedgerPdfs(const QString &businessName, AppDatabase &db, std::vector<BulkLedgerEntry> entries,
                        const LedgerDisplayOptions &options, const SettingsMap &settings, const QDateTime &from,
                        const QDateTime &to)
{
    return _loadAndRender(
        businessName, db, std::move(entries), settings,
        [=](const LedgerLetterhead &letterhead, const std::vector<AccountLedger> &ledgers, const LedgerTitles &titles) {
            QList<std::pair<QString, QByteArray>> pdfs;
            // Lives across the loop, so the first of two equal titles keeps the plain name.
            QSet<QString> used;
            for (size_t i = 0; i < titles.size(); ++i) {
                const QByteArray pdf =
                    renderLedgerPdf(letterhead, ledgers[i], titles[i].title, titles[i].groupPath, options, from, to);
                pdfs.append({_uniqueFileName(titles[i].title, titles[i].fileFallback, used), pdf});
            }
            return pdfs;
        });
}

QFuture<std::vector<BulkLedgerEntry>> ledgerEntries(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return _entries(ex, db, from, to); });
}
