/*
 * Shows the reports as tabs whose contents are made on demand. The constructor adds an empty page
 * per report, and ensureContent fills a page when its tab first becomes current, using the
 * factory. An enum value, its place in reportTabs() and its tab index are the same number, and
 * showTab, content and ensureContent depend on that.
 */
#include "features/reports/reports_screen.h"

#include "features/common/title_bar.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

const std::array<ReportTab, 12> &reportTabs()
{
    // The order must follow the enum, since showTab casts the value to an index while
    // ensureContent looks the index up here: ReportTab::registers is 6 and stands at position 6.
    static const std::array<ReportTab, 12> tabs{
        ReportTab::gstr1,    ReportTab::inputCredit, ReportTab::gstLiability, ReportTab::profitLoss,
        ReportTab::balanceSheet, ReportTab::trialBalance, ReportTab::registers, ReportTab::ledger,
        ReportTab::stock,    ReportTab::ageing,      ReportTab::bulkPrint,    ReportTab::tallyExport,
    };
    return tabs;
}

QString reportTabLabel(ReportTab tab)
{
    switch (tab) {
    case ReportTab::gstr1:
        return QStringLiteral("GSTR-1");
    case ReportTab::inputCredit:
        return QStringLiteral("Input Credit");
    case ReportTab::gstLiability:
        return QStringLiteral("GST Liability");
    case ReportTab::profitLoss:
        return QStringLiteral("Profit & Loss");
    case ReportTab::balanceSheet:
        return QStringLiteral("Balance Sheet");
    case ReportTab::trialBalance:
        return QStringLiteral("Trial Balance");
    case ReportTab::registers:
        return QStringLiteral("Registers");
    case ReportTab::ledger:
        return QStringLiteral("Ledger");
    case ReportTab::stock:
        return QStringLiteral("Stock");
    case ReportTab::ageing:
        return QStringLiteral("Ageing");
    case ReportTab::bulkPrint:
        return QStringLiteral("Bulk Print");
    case ReportTab::tallyExport:
        return QStringLiteral("Export (XML/JSON)");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new tab lacks a label.
    return {};
}

ReportsScreen::ReportsScreen(TabFactory makeTab, QWidget *titleAction, std::function<void()> close, QWidget *parent)
    : Page(QStringLiteral("Reports"), close, parent, static_cast<bool>(close)), m_makeTab(std::move(makeTab))
{
    setObjectName(QStringLiteral("reportsScreen"));
    if (titleAction)
        titleBar()->addTrailing(titleAction);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->tabBar()->setObjectName(QStringLiteral("reportTabBar"));
    m_tabs->tabBar()->setExpanding(false);
    for (ReportTab tab : reportTabs()) {
        auto *page = new QWidget(m_tabs);
        page->setObjectName(QStringLiteral("reportTabPage"));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // A tab's text reads "&" as a mnemonic mark.
        m_tabs->addTab(page, reportTabLabel(tab).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    setContent(m_tabs);
    showContent();
    connect(m_tabs, &QTabWidget::currentChanged, this, &ReportsScreen::ensureContent);
    m_tabs->setCurrentIndex(0);
    // The first tab added became current before the signal was connected, and setting index 0
    // again emits nothing, so the first report has to be asked for directly.
    ensureContent(0);
}

QStringList ReportsScreen::tabLabels() const
{
    QStringList labels;
    // Undoes the doubling done for the tab bar: "Profit && Loss" is returned as "Profit & Loss".
    for (int i = 0; i < m_tabs->count(); ++i)
        labels << m_tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
    return labels;
}

void ReportsScreen::showTab(ReportTab tab)
{
    // A change of tab runs ensureContent before this returns, so content(tab) can be read right
    // after.
    m_tabs->setCurrentIndex(int(tab));
}

QWidget *ReportsScreen::content(ReportTab tab) const
{
    QWidget *page = m_tabs->widget(int(tab));
    QLayoutItem *item = page && page->layout()->count() > 0 ? page->layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void ReportsScreen::ensureContent(int index)
{
    QWidget *page = m_tabs->widget(index);
    // A page with something in its layout is already made. An index without a page, such as -1,
    // also stops here, which keeps the array lookup below in range.
    if (!page || page->layout()->count() > 0 || !m_makeTab)
        return;
    QWidget *content = m_makeTab(reportTabs()[size_t(index)]);
    // The page stays empty, so the factory is asked again the next time the tab is shown.
    if (!content)
        return;
    content->setParent(page);
    page->layout()->addWidget(content);
    // Changing a widget's parent hides it, hence the explicit show.
    content->show();
}
