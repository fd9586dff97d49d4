#pragma once

#include "data/database/party_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppDatabase;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class PartyRowsModel;

// "Parties": every customer and supplier by name with its balance (green when the party owes or is settled,
// red when the business owes), narrowed by a name search. A row opens the party's page; "Add Party" opens
// the form. The list and the balances come from one watched query, so a new voucher or party shows at once.
class PartyListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Party &)> openParty;
        std::function<void()> addParty;
        std::function<void()> close;
    };

    PartyListScreen(AppDatabase &db, Actions actions, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    PartyRowsModel *model() const { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    bool isLoaded() const { return m_loaded; }

    // The row text of a balance: the amount without its sign.
    static QString balanceText(double balance);

signals:
    // After a result has been shown.
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch();
    void showRows(const std::vector<PartyListRow> &rows);
    void showFailure(std::exception_ptr error);

    AppDatabase &m_db;
    Actions m_actions;
    sql::WatchHandle m_watch;
    std::vector<PartyListRow> m_rows;
    bool m_loaded = false;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_failure = nullptr;
    QListView *m_list = nullptr;
    PartyRowsModel *m_model = nullptr;
    QPushButton *m_add = nullptr;
};
