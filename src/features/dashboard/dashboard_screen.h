#pragma once

#include "data/database/party_queries.h"
#include "data/sql/watch_hub.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class AgeingCard;
class FigureCard;
class CompanyContext;
class SalesTrendCard;
class QLabel;
class PageStack;
struct Route;
class QScrollArea;

// The home screen of an opened company: the business name and today's date, the new-voucher tiles (or the
// read-only card), the quick access shortcuts and the reminder to set up the business profile, with a side
// bar and a top bar from 900 px up and an app bar below that. Everything it offers follows the rights of
// the signed-in user's role; every screen it opens goes through the window's navigator. It holds no state
// and writes nothing itself.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 900;

    DashboardScreen(CompanyContext &scope, PageStack &navigator, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    // Runs the account menu's entry `key`; anything but the menu's keys is ignored.
    void chooseMenuEntry(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildSidebar(const QString &businessName);
    QWidget *buildTopBar(bool narrow, const QString &businessName);
    QWidget *buildBody(bool wide, const QString &businessName);
    QWidget *buildAccountButton(QWidget *parent);
    QWidget *buildFigures(QWidget *parent);
    void showTotals();
    void showSales();
    void showDues();
    void showCash();
    void _openCompanies();
    void openNewWindow();
    void open(const Route &route);

    CompanyContext &m_scope;
    PageStack &m_navigator;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_wide = true;
    bool m_quickAccessUnfolded = false;
    // The figures are read one by one, the cheapest first, and each card shows its own reading: today's sales and
    // the dues are watched (a saved voucher reads them again); each delivery of the dues also reads the cash
    // position, the ageing and the trend again, so a saved voucher shows everywhere.
    sql::WatchHandle m_salesWatch;
    sql::WatchHandle m_totalsWatch;
    bool m_duesRead = false;
    std::optional<double> m_todaySalesAmount;
    std::optional<DashboardTotals> m_dues;
    std::optional<double> m_cashBank;
    QString m_salesError, m_duesError, m_cashError;
    quint64 m_cashReading = 0;
    QPointer<FigureCard> m_todaySales;
    QPointer<FigureCard> m_receivable;
    QPointer<FigureCard> m_payable;
    QPointer<FigureCard> m_cashBankCard;
    QPointer<AgeingCard> m_ageing;
    std::array<int, 3> m_ageingLimits{};
    QPointer<SalesTrendCard> m_trend;

    QDate m_totalsDay;
    void watchTotals();
    void readOthers();
    void readCashPosition();
    QWidget *buildCharts(bool wide, QWidget *parent);
};
