#include "features/reports/tally_export_tab.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/status_colors.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/reports/period_card.h"
#include "services/export/tally_export_file.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QString tallyCountsText(int vouchers, int ledgers)
{
    return QStringLiteral("%1 voucher%2, %3 ledger%4 in the last export.")
        .arg(vouchers)
        .arg(vouchers == 1 ? QString() : QStringLiteral("s"))
        .arg(ledgers)
        .arg(ledgers == 1 ? QString() : QStringLiteral("s"));
}

QString tallySkippedTitle(int count)
{
    return QString::number(count) + QStringLiteral(" entr") +
           (count == 1 ? QStringLiteral("y was") : QStringLiteral("ies were")) +
           QStringLiteral(" left out \u2014 did not balance to zero and should be looked at before trusting this "
                          "export:");
}

TallyExportTab::TallyExportTab(AppDatabase &db, const Clock &clock, ExportService service, Actions actions,
                               QWidget *parent)
    : QWidget(parent), m_db(db), m_service(std::move(service)), m_actions(std::move(actions)),
      m_range(financialYearOf(clock.now().date()))
{
    setObjectName(QStringLiteral("tallyExportTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tallyExportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    const PeriodCard period = periodCard(content);
    m_periodLabel = period.period;
    m_change = period.change;
    column->addWidget(period.card);
    connect(m_change, &QPushButton::clicked, this, &TallyExportTab::pickRange);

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

    m_xml = new QPushButton(QStringLiteral("Export (.xml)"), content);
    m_xml->setObjectName(QStringLiteral("exportXmlButton"));
    m_xml->setProperty("filled", true);
    m_xml->setAutoDefault(false);
    setGlyphIcon(m_xml, Glyph::arrowOutward, 18, QPalette::HighlightedText);
    // While an export runs a small progress ring stands where the icon was.
    auto *xmlRow = new QHBoxLayout(m_xml);
    xmlRow->setContentsMargins(12, 0, 0, 0);
    m_spinner = new Spinner(18, m_xml);
    m_spinner->setObjectName(QStringLiteral("exportSpinner"));
    m_spinner->hide();
    xmlRow->addWidget(m_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    xmlRow->addStretch();
    column->addWidget(m_xml);

    m_json = new QPushButton(QStringLiteral("Also share a readable copy (.json)"), content);
    m_json->setObjectName(QStringLiteral("exportJsonButton"));
    m_json->setAutoDefault(false);
    setGlyphIcon(m_json, Glyph::list, 18, QPalette::ButtonText);
    column->addWidget(m_json);
    connect(m_xml, &QPushButton::clicked, this, [this] { run(false); });
    connect(m_json, &QPushButton::clicked, this, [this] { run(true); });

    m_counts = plainLabel(QStringLiteral("lastExportCounts"), content, "secondary");
    m_counts->hide();
    column->addWidget(m_counts);

    const StatusColors &colors = currentStatusColors();
    m_skippedCard = new QFrame(content);
    m_skippedCard->setObjectName(QStringLiteral("skippedCard"));
    m_skippedCard->setStyleSheet(QStringLiteral("QFrame#skippedCard { background: %1; border-radius: 12px; } "
                                                "QFrame#skippedCard QLabel { color: %2; background: transparent; }")
                                     .arg(colors.noticeFill.name(), colors.onFill.name()));
    auto *skippedColumn = new QVBoxLayout(m_skippedCard);
    skippedColumn->setContentsMargins(14, 12, 14, 12);
    skippedColumn->setSpacing(6);
    m_skippedTitle = plainLabel(QStringLiteral("skippedTitle"), m_skippedCard);
    m_skippedTitle->setWordWrap(true);
    QFont bold = m_skippedTitle->font();
    bold.setBold(true);
    m_skippedTitle->setFont(bold);
    m_skippedLines = plainLabel(QStringLiteral("skippedLines"), m_skippedCard);
    m_skippedLines->setWordWrap(true);
    m_skippedLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    skippedColumn->addWidget(m_skippedTitle);
    skippedColumn->addWidget(m_skippedLines);
    m_skippedCard->hide();
    column->addWidget(m_skippedCard);
    column->addStretch();

    showPeriod();
}

void TallyExportTab::showPeriod()
{
    m_periodLabel->setText(dmy(m_range.from) + QStringLiteral(" \u2014 ") + dmy(m_range.to.date().addDays(-1)));
}

void TallyExportTab::pickRange()
{
    if (m_busy || !m_actions.pickRange)
        return;
    const auto picked = m_actions.pickRange(m_range.from.date(), m_range.to.date().addDays(-1));
    if (!picked)
        return;
    m_range = {picked->first.startOfDay(), picked->second.addDays(1).startOfDay()};
    showPeriod();
}

void TallyExportTab::setBusy(bool busy)
{
    m_busy = busy;
    m_change->setEnabled(!busy);
    m_xml->setEnabled(!busy);
    m_json->setEnabled(!busy);
    if (busy) {
        m_xml->setIcon(QIcon());
        m_spinner->show();
    } else {
        m_spinner->hide();
        setGlyphIcon(m_xml, Glyph::arrowOutward, 18, QPalette::HighlightedText);
    }
}

void TallyExportTab::run(bool asJson)
{
    if (m_busy)
        return;
    setBusy(true);
    const TallyFormat format = asJson ? TallyFormat::json : TallyFormat::xml;
    const QString periodText = dmy(m_range.from) + QStringLiteral(" to ") + dmy(m_range.to.date().addDays(-1));
    saveTallyExport(m_db, m_service, m_range.from, m_range.to, format)
        .then(this,
              [this, format, periodText](const SavedTallyExport &saved) {
                  const QString &name = saved.businessName;
                  const QString subject =
                      (format == TallyFormat::json ? QStringLiteral("Tally export (readable copy) \u2014 ")
                                                   : QStringLiteral("Tally export \u2014 ")) +
                      name;
                  m_service.shareStored(saved.path, tallyExportMimeType(format), subject,
                                        name + QStringLiteral(" \u2014 ") + periodText);
                  m_last = saved.summary;
                  showLastExport();
                  showMessage(this, QStringLiteral("Saved as ") + QFileInfo(saved.path).fileName());
                  setBusy(false);
                  emit finished();
              })
        .onFailed(this, [this] {
            showMessage(this, errorText(FailedAction::exportFile, std::current_exception()));
            setBusy(false);
            emit finished();
        });
}

void TallyExportTab::showLastExport()
{
    if (!m_last) {
        m_counts->hide();
        m_skippedCard->hide();
        return;
    }
    m_counts->setText(tallyCountsText(m_last->vouchers, m_last->masters));
    m_counts->show();
    const auto &skipped = m_last->skippedUnbalancedEntries;
    if (skipped.empty()) {
        m_skippedCard->hide();
        return;
    }
    m_skippedTitle->setText(tallySkippedTitle(int(skipped.size())));
    QStringList lines;
    for (const QString &s : skipped)
        lines << QStringLiteral("\u2022 ") + s;
    m_skippedLines->setText(lines.join(QLatin1Char('\n')));
    m_skippedCard->show();
}
