#pragma once

#include "core/platform/watch_handle.h"
#include "data/database/parties/party_queries.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class CompanyContext;
class PageStack;
struct Route;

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
    ~DashboardScreen() override;

    bool isWide() const;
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

    struct Parts;
    std::unique_ptr<Parts> m;

    void watchTotals();
    void readOthers();
    QWidget *buildCharts(bool wide, QWidget *parent);
};
