#pragma once

#include "core/settings/settings_map.h"
#include "data/database/party_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppDatabase;
class PartyRowsModel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class SendSheet;
class ShareSheet;
class UrlLauncher;

// The parties whose balance is not settled, largest amount first, under a card with their count and total;
// a search over name and phone narrows both. The list is watched, so new and cancelled vouchers show at once.
// The two kinds are "Money to Pay" (PayablesScreen) and "Money to Collect" (RemindersScreen).
class PartyDuesScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { payables, receivables };
    struct Actions
    {
        // "Money to Pay": the party's page.
        std::function<void(const Party &)> openParty;
        std::function<void()> close;
    };

    PartyDuesScreen(Kind kind, AppDatabase &db, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                    QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QLineEdit *searchField() const { return m_search; }
    PartyRowsModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    bool isLoaded() const { return m_loaded; }
    QString cardCount() const;
    QString cardTotal() const;

    void activateRow(int row);

signals:
    void shown();
    void sheetOpened(SendSheet *sheet);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void searchEdited(const QString &text);
    void refresh();

    Kind m_kind;
    AppDatabase &m_db;
    UrlLauncher &m_launcher;
    ShareSheet &m_share;
    Actions m_actions;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
    sql::WatchHandle m_watch;
    std::vector<PartyBalanceRow> m_all;
    std::vector<PartyBalanceRow> m_shown;
    QString m_needle;
    bool m_loaded = false;

    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_noMatch = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QListView *m_list = nullptr;
    PartyRowsModel *m_model = nullptr;
};

// "Money to Pay": the parties the business owes; a row opens the party's page.
class PayablesScreen : public PartyDuesScreen
{
    Q_OBJECT
public:
    PayablesScreen(AppDatabase &db, UrlLauncher &launcher, ShareSheet &share, Actions actions, QWidget *parent = nullptr)
        : PartyDuesScreen(Kind::payables, db, launcher, share, std::move(actions), parent)
    {
    }
};

// "Money to Collect": the parties who owe the business; a row prepares a payment reminder.
class RemindersScreen : public PartyDuesScreen
{
    Q_OBJECT
public:
    RemindersScreen(AppDatabase &db, UrlLauncher &launcher, ShareSheet &share, Actions actions, QWidget *parent = nullptr)
        : PartyDuesScreen(Kind::receivables, db, launcher, share, std::move(actions), parent)
    {
    }
};
