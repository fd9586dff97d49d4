/*
 * Turns the ledgers of one period into either a single PDF handed to a preview or a ZIP of
 * separate PDFs that is saved and then shared. Both runs go through buildFromLedgers(), which
 * reads the entries and passes them to a builder, and both end in whenDone(), which puts the
 * outcome on screen. Two busy flags in Parts are shared by the runs, and isBusy() joins them so
 * that one starts only while neither is under way. The period is held half-open, ending at the
 * start of the day after its last one.
 */
#include "features/reports/bulk_print_tab.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/export/ledger_display_options.h"
#include "core/export/zip_writer.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/share_sheet.h"
#include "core/settings/settings_readers.h"
#include "data/database/store/settings_queries.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/reports/period_card.h"
#include "features/reports/window_step.h"
#include "services/ledger/bulk_ledger_pdf.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Takes an exception_ptr so that the catch (...) blocks below can report whatever was thrown,
// whatever its type.
QString _failure(const QString &prefix, std::exception_ptr error)
{
    return prefix + describeFailure(error);
}

} // namespace

// The name is exact to the minute: 5 June 2024 at 14:07 gives "Ledgers-20240605-1407.zip", and two
// exports within one minute share a name.
QString ledgerArchiveName(const QDateTime &at)
{
    return QStringLiteral("Ledgers-") + at.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".zip");
}

// The database, clock and share sheet are held by reference, so they must outlive the tab.
// `settings` stays empty until the watch first delivers.
struct BulkPrintTab::Parts
{
    AppDatabase &db;
    const Clock &clock;
    ShareSheet &share;
    Actions actions;
    DateRange period;
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    bool combinedBusy = false;
    bool zipBusy = false;
    QLabel *periodLabel{};
    BusyButton *combined{};
    BusyButton *separate{};
};

// Page is constructed before `m`, so `actions.close` is copied for it before `actions` is moved
// into Parts.
BulkPrintTab::BulkPrintTab(CompanyContext &context, ShareSheet &share, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Bulk Print"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(),
                  .clock = context.clock(),
                  .share = share,
                  .actions = std::move(actions),
                  .period = financialYearOf(context.clock().now().date())})
{
    setObjectName(QStringLiteral("bulkPrintTab"));
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    const PeriodCard period = periodCard(content);
    m->periodLabel = period.period;
    column->addWidget(period.card);
    connect(period.change, &QPushButton::clicked, this, &BulkPrintTab::pickRange);

    auto *note = new QLabel(QStringLiteral("Prints every ledger account and every customer/supplier for the period "
                                           "above, one after another. The \"Configure columns\" setting used on "
                                           "individual ledgers applies here too."),
                            content);
    note->setWordWrap(true);
    note->setProperty("role", "secondary");
    column->addWidget(note);

    m->combined = new BusyButton(QStringLiteral("Preview && print \u2014 one combined PDF"),
                                 QStringLiteral("Building the book\u2026"), content);
    m->combined->setObjectName(QStringLiteral("combinedButton"));
    m->combined->setProperty("filled", true);
    m->combined->setAutoDefault(false);
    setGlyphIcon(m->combined, Glyph::printer, 18, QPalette::HighlightedText);
    m->separate = new BusyButton(QStringLiteral("Share as separate PDFs (.zip)"),
                                 QStringLiteral("Packing the PDFs\u2026"), content);
    m->separate->setObjectName(QStringLiteral("separateButton"));
    m->separate->setAutoDefault(false);
    setGlyphIcon(m->separate, Glyph::zipFolder, 18, QPalette::ButtonText);
    column->addWidget(m->combined);
    column->addWidget(m->separate);
    column->addStretch();
    setContent(content);
    showContent();
    connect(m->combined, &QPushButton::clicked, this, &BulkPrintTab::runCombined);
    connect(m->separate, &QPushButton::clicked, this, &BulkPrintTab::runSeparate);

    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) { m->settings = settings; });
    setPeriod(m->period);
    m->combined->setFocus();
}

// Qt would delete the child widgets in the base destructor, when `m` is already gone; this call
// comes while Parts still exists.
BulkPrintTab::~BulkPrintTab()
{
    deleteChildrenFirst(this);
}

// The end is exclusive, so the label takes a day off: a period from 1 April 2024 to the start of 1
// April 2025 is shown as ending on 31 March 2025.
void BulkPrintTab::setPeriod(const DateRange &period)
{
    m->period = period;
    m->periodLabel->setText(dmy(m->period.from) + QStringLiteral(" \u2014 ") + dmy(m->period.to.date().addDays(-1)));
}

// The picker works with inclusive dates, so a day is taken off on the way in and added on the way
// back: 1 to 30 June is stored as 1 June 00:00 to 1 July 00:00. Without a picker, or without a
// choice, the period stays.
void BulkPrintTab::pickRange()
{
    const QDate first = m->period.from.date(), last = m->period.to.date().addDays(-1);
    if (!m->actions.pickRange)
        return;
    const auto range = m->actions.pickRange(first, last);
    if (range)
        setPeriod({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}

QString BulkPrintTab::businessName() const
{
    return sellerName(m->settings);
}

// `combined` picks the flag to change; both buttons are then updated from both flags.
void BulkPrintTab::setBusy(bool combined, bool busy)
{
    (combined ? m->combinedBusy : m->zipBusy) = busy;
    m->combined->setBusy(m->combinedBusy);
    m->separate->setBusy(m->zipBusy);
    // While either runs, neither can start.
    m->combined->setEnabled(!isBusy());
    m->separate->setEnabled(!isBusy());
}

// Settings, name and period are copied before the read starts, so a change made during a run does
// not reach it. The definition has to stand above its two callers, because an `auto` return type
// must be deduced before a call.
template <typename Build> auto BulkPrintTab::buildFromLedgers(Build build)
{
    const SettingsMap settings = m->settings;
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(settings);
    const QString name = businessName();
    const DateRange period = m->period;
    return reportsui::thenOnWindow(
        ledgerEntries(m->db, period.from, period.to), this,
        [this, build, settings, options, name, period](std::vector<BulkLedgerEntry> entries) {
            return build(name, m->db, std::move(entries), options, settings, period.from, period.to);
        });
}

void BulkPrintTab::runCombined()
{
    if (isBusy())
        return;
    setBusy(true, true);
    whenDone(
        buildFromLedgers([](auto &&...args) { return buildFullLedgerBookPdf(std::forward<decltype(args)>(args)...); }),
        this, [this](QFuture<QByteArray> done) {
            // Cleared before the result is read, so a failed build frees the buttons too.
            setBusy(true, false);
            try {
                // result() rethrows what the build threw, so it has to be read inside the try.
                const QByteArray book = done.result();
                if (m->actions.openPreview)
                    m->actions.openPreview(book);
            } catch (...) {
                showMessage(this,
                            _failure(QStringLiteral("Could not build the combined PDF: "), std::current_exception()));
            }
            emit finished();
        });
}

void BulkPrintTab::runSeparate()
{
    if (isBusy())
        return;
    setBusy(false, true);
    const QString name = businessName();
    whenDone(
        buildFromLedgers([](auto &&...args) { return buildSeparateLedgerPdfs(std::forward<decltype(args)>(args)...); }),
        this, [this, name](QFuture<QList<std::pair<QString, QByteArray>>> done) {
            setBusy(false, false);
            try {
                const QList<std::pair<QString, QByteArray>> pdfs = done.result();
                // One reading of the clock serves both the archive and its name.
                const QDateTime now = m->clock.now();
                const QByteArray archive = zipPdfs(pdfs, now);
                const QString fileName = ledgerArchiveName(now);
                // mkpath() also returns true for a folder that already exists, so this throws only
                // when there is no folder to write to.
                if (!QDir().mkpath(m->actions.exportsFolder))
                    throw std::runtime_error("The exports folder could not be created.");
                const QString path = QDir(m->actions.exportsFolder).filePath(fileName);
                // QSaveFile writes to a temporary file and puts it in place on commit(), so a
                // failed open or a short write leaves an earlier file of that name as it was.
                QSaveFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size() || !file.commit())
                    throw std::runtime_error("The file could not be saved in the exports folder.");
                const QString saved = QStringLiteral("Saved as ") + fileName + QStringLiteral(" (") +
                                      QString::number(pdfs.size()) + QStringLiteral(" PDFs inside)");
                // The file is kept in the exports folder either way; only the hand-over can fail.
                if (m->share.shareFiles({path}, QStringLiteral("Ledgers \u2014 ") + name))
                    showMessage(this, saved);
                else
                    showMessage(this, saved + QStringLiteral(" in the exports folder, but it could not be shared"));
            } catch (...) {
                showMessage(this, _failure(QStringLiteral("Could not build the PDFs: "), std::current_exception()));
            }
            emit finished();
        });
}

const DateRange &BulkPrintTab::period() const { return m->period; }
bool BulkPrintTab::isBusy() const { return m->combinedBusy || m->zipBusy; }
