#pragma once

#include "features/common/page.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QTabWidget;

// The tabs of the reports screen, in their order.
enum class ReportTab
{
    gstr1,
    inputCredit,
    gstLiability,
    profitLoss,
    balanceSheet,
    trialBalance,
    registers,
    ledger,
    stock,
    ageing,
    bulkPrint,
    tallyExport,
};

const std::array<ReportTab, 12> &reportTabs();
// "GSTR-1", "Input Credit", … "Export (XML/JSON)".
QString reportTabLabel(ReportTab tab);

// "Reports": the statements, registers and GST reports as a row of twelve tabs ("GSTR-1" first and shown on
// opening; the labels scroll sideways when the window is narrow), with one action in the title row (the
// masters export). A tab's content is made by the factory the first time the tab is shown, so opening the
// screen asks for one report only.
class ReportsScreen : public Page
{
    Q_OBJECT
public:
    using TabFactory = std::function<QWidget *(ReportTab tab)>;

    ReportsScreen(TabFactory makeTab, QWidget *titleAction, std::function<void()> close = {},
                  QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QStringList tabLabels() const;
    void showTab(ReportTab tab);
    // The tab's content once it has been made; null before.
    QWidget *content(ReportTab tab) const;

private:
    void ensureContent(int index);

    TabFactory m_makeTab;
    QTabWidget *m_tabs = nullptr;
};
