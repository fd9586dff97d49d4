#pragma once

#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/routes.h"

#include <QFuture>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class PartyRowsModel;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class SendSheet;
class ShareSheet;
class UrlLauncher;

// The page of one party: its balance ("You will receive" / "You will pay"), a payment reminder and the
// statement on WhatsApp, and the statement itself: every voucher that names the party, cancelled ones too,
// but no quotation, order, challan or goods received note, newest first. The balance and the statement are
// watched, so a voucher written meanwhile shows at once. The name, phone and GSTIN are those the page was
// opened with.
class PartyDetailScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t partyId, const QString &name)> openLedger;
        std::function<void(const Party &)> editParty;
        // A screen id and its arguments (an invoice's preview).
        std::function<void(const Route &)> openRoute;
        std::function<void()> close;
    };

    PartyDetailScreen(AppDatabase &db, Party party, const Clock &clock, UrlLauncher &launcher, ShareSheet &share,
                      Actions actions, QWidget *parent = nullptr);

    double balance() const { return m_balance; }
    PartyRowsModel *statementModel() const { return m_model; }
    QListView *statementList() const { return m_list; }
    bool isLoaded() const { return m_balanceLoaded && m_statementLoaded; }

    void sendReminder();
    void sendStatement();

signals:
    void shown();
    void sheetOpened(SendSheet *sheet);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showBalance(double balance);
    void showStatement(const std::vector<Voucher> &vouchers);
    void openRow(const QModelIndex &index);
    void openSheet(const QString &title, QFuture<QString> text);

    AppDatabase &m_db;
    Party m_party;
    const Clock &m_clock;
    UrlLauncher &m_launcher;
    ShareSheet &m_share;
    Actions m_actions;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
    sql::WatchHandle m_balanceWatch;
    sql::WatchHandle m_statementWatch;
    std::vector<Voucher> m_vouchers;
    double m_balance = 0;
    bool m_balanceLoaded = false;
    bool m_statementLoaded = false;

    QLabel *m_side = nullptr;
    QLabel *m_amount = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    PartyRowsModel *m_model = nullptr;
};

// "You will receive" for a balance of zero or more, "You will pay" below zero.
QString partyBalanceSide(double balance);
