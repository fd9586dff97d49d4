/*
 * Shows one ledger, handed over already read, as a PDF to print and share. The constructor keeps
 * the ledger with its title and period, then watches the company settings; each delivery of
 * settings is stored and the document is built again through buildLedgerPdf(). Retry runs the same
 * build, so both paths work from what `m` holds at that moment.
 */
#include "features/accounts/ledger_pdf_preview_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/export/ledger_display_options.h"
#include "core/format/format.h"
#include "core/platform/watch_handle.h"
#include "data/database/store/settings_queries.h"
#include "features/common/title_bar.h"
#include "services/ledger/ledger_pdf.h"

#include <QLabel>

struct LedgerPdfPreviewScreen::Parts
{
    AppDatabase &db;
    AccountLedger ledger;
    QString title;
    std::optional<QString> groupPath;
    DateRange period;
    sql::WatchHandle settingsWatch{};
    SettingsMap settings{};
    QString fileFallback{};
};

// The base is initialised before `m`, so the page title is composed while `title` still has its
// text; only afterwards is it moved into the parts.
LedgerPdfPreviewScreen::LedgerPdfPreviewScreen(CompanyContext &context, AccountLedger ledger, QString title,
                                               std::optional<QString> groupPath, DateRange period,
                                               DocumentPrinter &printer, ShareSheet &share, std::function<void()> close,
                                               QWidget *parent)
    : PdfPreviewPage({title + QStringLiteral(" \u2014 Ledger"), QStringLiteral("the ledger"), printer, share,
                      std::move(close), true},
                     parent),
      m(new Parts{.db = context.database(),
                  .ledger = std::move(ledger),
                  .title = std::move(title),
                  .groupPath = std::move(groupPath),
                  .period = std::move(period)})
{
    // A ledger without an account has an empty fallback until setFileFallback() gives it one.
    if (m->ledger.account)
        m->fileFallback = accountFileFallback(m->ledger.account->id);
    setObjectName(QStringLiteral("ledgerPdfPreviewScreen"));
    titleBar()->titleLabel()->setTextFormat(Qt::PlainText);
    preview()->setObjectName(QStringLiteral("ledgerPreview"));
    // The ledger is the page's own: Retry builds it again with the settings last read.
    const auto build = [this] {
        preview()->load(buildLedgerPdf(m->db, m->ledger, m->title, m->groupPath,
                                       LedgerDisplayOptions::fromSettings(m->settings), m->settings, m->period.from,
                                       m->period.to));
    };
    preview()->setLoader(build);
    m->settingsWatch = watchSettings(m->db, this, [this, build](const SettingsMap &settings) {
        m->settings = settings;
        build();
    });
}

LedgerPdfPreviewScreen::~LedgerPdfPreviewScreen()
{
    // `m` is released only after this body, so the children go while the loader and the settings
    // watch can still reach it.
    deleteChildrenFirst(this);
}

void LedgerPdfPreviewScreen::setFileFallback(const QString &fallback)
{
    m->fileFallback = fallback;
}

QString LedgerPdfPreviewScreen::fileName() const
{
    return ledgerPdfFileName(m->title, m->fileFallback);
}

bool LedgerPdfPreviewScreen::isReady() const { return preview()->isReady(); }
