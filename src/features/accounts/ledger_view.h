#pragma once

#include "core/accounting/financial_year.h"
#include "core/settings/settings_map.h"
#include "data/database/ledger_queries.h"
#include "data/sql/watch_hub.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class AppDatabase;
class LedgerRowsModel;
class QLabel;
class QListView;
class QModelIndex;
class QStackedWidget;

// The body every ledger screen shares: the header (the name, the period, for an account its group, the
// closing balance and its side) and the rows, with the states around them. The first rows of a period are
// shown at once when the screen can read them, the whole period follows behind without moving the list, and
// a failed load shows its reason in place of the rows. The display switches reshape the rows as they change.
// The screens around it keep only their title bars and what a row opens.
class LedgerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFirstRows = 200;

    struct Setup
    {
        std::function<QFuture<AccountLedger>(const DateRange &period)> whole;
        // The first `limit` rows of the period; without it only the whole ledger is read.
        std::function<QFuture<AccountLedger>(const DateRange &period, int limit)> firstRows;
        QString nameObjectName;
        std::function<QString(const AccountLedger &)> name;
        // The text under the closing balance, once the whole period is read.
        std::function<QString(const AccountLedger &)> side;
        bool showsGroup = false;
        std::optional<QString> openingHint;
    };

    LedgerView(AppDatabase &db, Setup setup, QWidget *parent = nullptr);

    // Reads the period afresh; what an earlier reading brings later is dropped.
    void load(const DateRange &period);
    // The whole period is on screen.
    bool isLoaded() const { return m_loaded; }
    LedgerRowsModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    const SettingsMap &settings() const { return m_settings; }

signals:
    // After the whole period has been shown.
    void shown();
    // A row was clicked or chosen with Enter.
    void activated(const QModelIndex &index);

private:
    void show(AccountLedger ledger);
    void applyOptions();

    AppDatabase &m_db;
    Setup m_setup;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
    quint64 m_generation = 0;
    bool m_loaded = false;
    bool m_shownFirstRows = false;

    QLabel *m_name = nullptr;
    QLabel *m_periodLabel = nullptr;
    QLabel *m_group = nullptr;
    QLabel *m_closing = nullptr;
    QLabel *m_side = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_loadError = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    LedgerRowsModel *m_model = nullptr;
};
