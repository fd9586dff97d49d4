#include "features/reports/statement_tab.h"

#include "features/common/books_follower.h"
#include "features/common/company_context.h"
#include "features/common/period_bar.h"
#include "features/common/scrolled.h"
#include "features/reports/report_parts.h"
#include "services/export/export_service.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

StatementTab::StatementTab(const QString &objectName, CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                           QWidget *parent)
    : Page(Embedded{}, parent), m_db(context.database()), m_context(context), m_clock(context.clock()),
      m_dialogs(dialogs), m_actions(std::move(actions))
{
    setObjectName(objectName);
    setLoader([this] { load(); });
    m_follower = new BooksFollower(m_db, this, [this] { load(); });
}

void StatementTab::showStale()
{
    m_loaded = false;
    showLoading();
}

bool StatementTab::rereading() const
{
    return m_follower->rereading() && (state() == State::content || state() == State::empty);
}

void StatementTab::startRead()
{
    if (rereading())
        m_loaded = false;
    else
        showStale();
    m_follower->readStarted();
}

void StatementTab::ended()
{
    m_loaded = true;
    emit shown();
    m_follower->readEnded();
}

ExportButton *StatementTab::makeExportButton(ExportButton::BuildWorkbook build, const QString &fileTitle,
                                             std::optional<QString> subject)
{
    if (!m_actions.exports)
        return nullptr;
    ExportButton::Setup setup = *m_actions.exports;
    if (!setup.businessName)
        setup.businessName = [this] { return businessName(); };
    m_export = new ExportButton(std::move(setup), std::move(build), fileTitle, std::move(subject),
                                QStringLiteral("Export to Excel"), this);
    return m_export;
}

QString StatementTab::businessName() const
{
    return exportBusinessName(m_context.settings());
}

std::function<void()> StatementTab::ledgerOpener(int64_t accountId) const
{
    if (!m_actions.openLedger)
        return {};
    return [open = m_actions.openLedger, accountId] { open(accountId); };
}

QScrollArea *StatementTab::linesArea()
{
    if (!m_scroll) {
        m_scroll = scrolledArea(new QWidget, this);
        m_scroll->setObjectName(QStringLiteral("statementScroll"));
        setContent(m_scroll);
    }
    return m_scroll;
}

void StatementTab::startLines()
{
    linesArea();
    // Lines read again after a save open where the old ones were scrolled to.
    m_place.reset();
    if (state() == State::content && m_scroll->widget())
        m_place = QPoint(m_scroll->horizontalScrollBar()->value(), m_scroll->verticalScrollBar()->value());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("statementContent"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // The previous lines (a month of invoices holds thousands of rows) are freed at the event loop's next pass, not
    // in the same pass as the new ones are made.
    if (QWidget *previous = m_scroll->takeWidget())
        previous->deleteLater();
    m_scroll->setWidget(content);
}

void StatementTab::addLine(QWidget *line)
{
    line->setParent(m_list->parentWidget());
    m_list->addWidget(line);
}

void StatementTab::endLines(int gap)
{
    addLine(reportparts::gap(gap));
    m_list->addStretch(1);
    // The lines show now rather than at the event loop's next pass (as lines added to a shown page would): they
    // are then measured with the page, and lines read again after a save go back to where the old ones were
    // scrolled to before anything is painted.
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget *line = m_list->itemAt(i)->widget();
        if (line && !(line->isHidden() && line->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            line->show();
    }
    showContent();
    if (m_place) {
        m_scroll->widget()->ensurePolished();
        m_scroll->setWidgetResizable(true); // sizes the content and its scroll bars again
        m_scroll->horizontalScrollBar()->setValue(m_place->x());
        m_scroll->verticalScrollBar()->setValue(m_place->y());
        m_place.reset();
    }
}

QStringList StatementTab::lines() const
{
    QStringList out;
    if (!m_list || state() != State::content)
        return out;
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget *w = m_list->itemAt(i)->widget();
        // A line added while the tab is shown is shown by the next pass of the event loop: not hidden yet.
        if (!w || (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()))
            continue;
        if (auto *row = qobject_cast<AmountRow *>(w))
            out << row->label() + QStringLiteral(" | ") + row->amountText();
        else if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (w->objectName() == QStringLiteral("divider"))
            out << QStringLiteral("---");
    }
    return out;
}

PeriodStatementTab::PeriodStatementTab(const QString &objectName, const DateRange &period, CompanyContext &context,
                                       PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(objectName, context, dialogs, std::move(actions), parent), m_period(period)
{
}

PeriodBar *PeriodStatementTab::makePeriodBar()
{
    m_bar = new PeriodBar(m_period, m_clock, m_dialogs, this);
    connect(m_bar, &PeriodBar::periodChanged, this, &PeriodStatementTab::setPeriod);
    return m_bar;
}

PdfPrintButton *PeriodStatementTab::addPrintingPeriodBar(const QString &title, const QString &fileName,
                                                         PdfPrintButton::Build pdf,
                                                         ExportButton::BuildWorkbook workbook, const QString &fileTitle)
{
    PeriodBar *bar = makePeriodBar();
    auto *print = new PdfPrintButton(title, fileName, std::move(pdf), m_actions.openPdf);
    bar->addTrailing(print);
    if (ExportButton *button = makeExportButton(std::move(workbook), fileTitle))
        bar->addTrailing(button);
    addHeader(bar);
    return print;
}

void PeriodStatementTab::setPeriod(const DateRange &period)
{
    m_period = period;
    m_chosen = true;
    m_bar->setPeriod(period);
    load();
}
