/*
 * Builds the page that exports a period's journal for Tally and runs the export. The period is one
 * range that the picker replaces and that both the label and the export read; its end is the start
 * of the day after the last day shown. Either button goes through run(), which marks the page
 * busy, starts the save and, on success, shares the file and keeps its summary for the counts and
 * the skipped entries. While busy, neither a new export nor a new period is accepted. Success and
 * failure both clear the busy state before finished() is emitted.
 */
#include "features/reports/tally_export_tab.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/status_colors.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/scrolled.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"
#include "features/reports/period_card.h"
#include "services/export/tally_export_file.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Each arg() fills the lowest-numbered marker left, so the four values must come in the order of
// the text; an empty string fills its marker with nothing. Zero takes the plural: 1 and 0 give "1
// voucher, 0 ledgers in the last export."
QString tallyCountsText(int vouchers, int ledgers)
{
    return QStringLiteral("%1 voucher%2, %3 ledger%4 in the last export.")
        .arg(vouchers)
        .arg(vouchers == 1 ? QString() : QStringLiteral("s"))
        .arg(ledgers)
        .arg(ledgers == 1 ? QString() : QStringLiteral("s"));
}

// Noun and verb change together, so the text is split inside the word: "entr" takes "y was" for 1
// and "ies were" for any other count.
QString tallySkippedTitle(int count)
{
    return QString::number(count) + QStringLiteral(" entr") +
           (count == 1 ? QStringLiteral("y was") : QStringLiteral("ies were")) +
           QStringLiteral(" left out \u2014 did not balance to zero and should be looked at before trusting this "
                          "export:");
}

struct TallyExportTab::Parts
{
    // Held by reference: the database must outlive the tab.
    AppDatabase &db;
    ExportService service;
    Actions actions;
    // Half-open: from the start of the first day up to, not including, the start of the day after
    // the last.
    DateRange range;
    bool busy = false;
    // None until an export succeeds; a later failure leaves the previous summary in place.
    std::optional<TallyExportSummary> last{};
    QLabel *periodLabel{};
    QPushButton *change{};
    QPushButton *xml{};
    QPushButton *json{};
    Spinner *spinner{};
    QLabel *counts{};
    QFrame *skippedCard{};
    QLabel *skippedTitle{};
    QLabel *skippedLines{};
};

TallyExportTab::TallyExportTab(CompanyContext &context, ExportService service, Actions actions, QWidget *parent)
    : Page(Embedded{}, parent), m(new Parts{.db = context.database(),
                                            .service = std::move(service),
                                            .actions = std::move(actions),
                                            .range = financialYearOf(context.clock().now().date())})
{
    setObjectName(QStringLiteral("tallyExportTab"));
    auto *content = new QWidget;
    QScrollArea *scroll = scrolledArea(content, this);
    scroll->setObjectName(QStringLiteral("tallyExportScroll"));
    setContent(scroll);
    showContent();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    const PeriodCard period = periodCard(content);
    m->periodLabel = period.period;
    m->change = period.change;
    column->addWidget(period.card);
    connect(m->change, &QPushButton::clicked, this, &TallyExportTab::pickRange);

    auto *note = new QLabel(
        QStringLiteral("Exports every voucher and journal entry in the period above as a Tally-importable file. In "
                       "Tally: Alt+O -> Import -> Transactions, then point it at the .xml file. Ledgers this app has "
                       "that Tally doesn't yet are created automatically on import; existing ones are left "
                       "untouched."),
        content);
    note->setObjectName(QStringLiteral("tallyNote"));
    note->setWordWrap(true);
    note->setProperty("role", "secondary");
    column->addWidget(note);

    m->xml = new QPushButton(QStringLiteral("Export (.xml)"), content);
    m->xml->setObjectName(QStringLiteral("exportXmlButton"));
    m->xml->setProperty("filled", true);
    // Keeps Enter from pressing the button when the tab stands inside a dialog.
    m->xml->setAutoDefault(false);
    setGlyphIcon(m->xml, Glyph::arrowOutward, 18, QPalette::HighlightedText);
    // While an export runs a small progress ring stands where the icon was.
    auto *xmlRow = new QHBoxLayout(m->xml);
    xmlRow->setContentsMargins(12, 0, 0, 0);
    m->spinner = new Spinner(18, m->xml);
    m->spinner->setObjectName(QStringLiteral("exportSpinner"));
    m->spinner->hide();
    xmlRow->addWidget(m->spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    xmlRow->addStretch();
    column->addWidget(m->xml);

    m->json = new QPushButton(QStringLiteral("Also share a readable copy (.json)"), content);
    m->json->setObjectName(QStringLiteral("exportJsonButton"));
    m->json->setAutoDefault(false);
    setGlyphIcon(m->json, Glyph::list, 18, QPalette::ButtonText);
    column->addWidget(m->json);
    connect(m->xml, &QPushButton::clicked, this, [this] { run(false); });
    connect(m->json, &QPushButton::clicked, this, [this] { run(true); });

    m->counts = plainLabel(QStringLiteral("lastExportCounts"), content, "secondary");
    m->counts->hide();
    column->addWidget(m->counts);

    const StatusColors &colors = currentStatusColors();
    m->skippedCard = new QFrame(content);
    m->skippedCard->setObjectName(QStringLiteral("skippedCard"));
    // The card is selected by its object name because QLabel is itself a QFrame: a bare QFrame
    // rule would give the labels inside the fill and the rounded corners too.
    m->skippedCard->setStyleSheet(QStringLiteral("QFrame#skippedCard { background: %1; border-radius: 12px; } "
                                                 "QFrame#skippedCard QLabel { color: %2; background: transparent; }")
                                      .arg(colors.noticeFill.name(), colors.onFill.name()));
    auto *skippedColumn = new QVBoxLayout(m->skippedCard);
    skippedColumn->setContentsMargins(14, 12, 14, 12);
    skippedColumn->setSpacing(6);
    m->skippedTitle = plainLabel(QStringLiteral("skippedTitle"), m->skippedCard);
    m->skippedTitle->setWordWrap(true);
    QFont bold = m->skippedTitle->font();
    bold.setBold(true);
    m->skippedTitle->setFont(bold);
    m->skippedLines = plainLabel(QStringLiteral("skippedLines"), m->skippedCard);
    m->skippedLines->setWordWrap(true);
    m->skippedLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    skippedColumn->addWidget(m->skippedTitle);
    skippedColumn->addWidget(m->skippedLines);
    m->skippedCard->hide();
    column->addWidget(m->skippedCard);
    column->addStretch();

    showPeriod();
}

// Runs while m still exists. Left to the QObject destructor, the child widgets would go only after
// m, and the button handlers reach into it.
TallyExportTab::~TallyExportTab()
{
    deleteChildrenFirst(this);
}

void TallyExportTab::showPeriod()
{
    // The stored end is exclusive, so a day is taken off for display: a range ending at the start
    // of 1 April is shown as ending on 31 March.
    m->periodLabel->setText(dmy(m->range.from) + QStringLiteral(" \u2014 ") + dmy(m->range.to.date().addDays(-1)));
}

void TallyExportTab::pickRange()
{
    // The busy test matters although the button is disabled meanwhile, since pickRange() is public
    // and can be called directly.
    if (m->busy || !m->actions.pickRange)
        return;
    // The picker works with whole days, both included, hence the day taken off the end here and
    // added back below.
    const auto picked = m->actions.pickRange(m->range.from.date(), m->range.to.date().addDays(-1));
    if (!picked)
        return;
    // Picking 1 to 30 June stores the start of 1 June and the start of 1 July; picking a single
    // day still gives a range one day long.
    m->range = {picked->first.startOfDay(), picked->second.addDays(1).startOfDay()};
    showPeriod();
}

// Locks all three buttons together, so the period on screen stays the one being exported.
void TallyExportTab::setBusy(bool busy)
{
    m->busy = busy;
    m->change->setEnabled(!busy);
    m->xml->setEnabled(!busy);
    m->json->setEnabled(!busy);
    if (busy) {
        m->xml->setIcon(QIcon());
        m->spinner->show();
    } else {
        m->spinner->hide();
        // Must match the icon set in the constructor, or the button would look different after its
        // first export.
        setGlyphIcon(m->xml, Glyph::arrowOutward, 18, QPalette::HighlightedText);
    }
}

void TallyExportTab::run(bool asJson)
{
    // A second call during an export is dropped, not queued, and emits no finished() of its own.
    if (m->busy)
        return;
    setBusy(true);
    const TallyFormat format = asJson ? TallyFormat::json : TallyFormat::xml;
    // Built before the save starts and captured by value, because the handlers run after this
    // method has returned.
    const QString periodText = dmy(m->range.from) + QStringLiteral(" to ") + dmy(m->range.to.date().addDays(-1));
    onResult(
        saveTallyExport(m->db, m->service, m->range.from, m->range.to, format), this,
        [this, format, periodText](const SavedTallyExport &saved) {
            const QString &name = saved.businessName;
            const QString subject =
                (format == TallyFormat::json ? QStringLiteral("Tally export (readable copy) \u2014 ")
                                             : QStringLiteral("Tally export \u2014 ")) +
                name;
            // The period travels only in this accompanying text; the subject carries the business
            // name and, for JSON, the words "readable copy".
            m->service.shareStored(saved.path, tallyExportMimeType(format), subject,
                                   name + QStringLiteral(" \u2014 ") + periodText);
            m->last = saved.summary;
            showLastExport();
            showMessage(this, QStringLiteral("Saved as ") + QFileInfo(saved.path).fileName());
            // Cleared before finished(), so that a slot connected to the signal can start the next
            // export at once instead of being turned away by the busy test.
            setBusy(false);
            emit finished();
        },
        [this](std::exception_ptr error) {
            // Counts and skipped entries stay as they were: they describe the last export that
            // succeeded.
            showMessage(this, errorText(FailedAction::exportFile, error));
            setBusy(false);
            emit finished();
        });
}

void TallyExportTab::showLastExport()
{
    if (!m->last) {
        m->counts->hide();
        m->skippedCard->hide();
        return;
    }
    // The number worded as ledgers is the summary's count of masters.
    m->counts->setText(tallyCountsText(m->last->vouchers, m->last->masters));
    m->counts->show();
    const auto &skipped = m->last->skippedUnbalancedEntries;
    // The card must be hidden again here, as an earlier export may have left it showing its own
    // skipped entries.
    if (skipped.empty()) {
        m->skippedCard->hide();
        return;
    }
    m->skippedTitle->setText(tallySkippedTitle(int(skipped.size())));
    QStringList lines;
    // One bullet per entry, joined below into a single label, so that a selection with the mouse
    // can run across several entries.
    for (const QString &s : skipped)
        lines << QStringLiteral("\u2022 ") + s;
    m->skippedLines->setText(lines.join(QLatin1Char('\n')));
    m->skippedCard->show();
}

const DateRange &TallyExportTab::period() const { return m->range; }
bool TallyExportTab::isBusy() const { return m->busy; }
const std::optional<TallyExportSummary> &TallyExportTab::lastExport() const { return m->last; }
