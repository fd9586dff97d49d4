#pragma once

#include "data/database/account_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppDatabase;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Ledger": finds an account or a party by name and opens its ledger. Accounts (by name, with their group or
// code) come first, then "Customers & Suppliers" (by name, with their type); the search keeps the names that
// contain it, in any letter case.
class LedgerPickerScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t accountId)> openAccountLedger;
        std::function<void(int64_t partyId, const QString &name)> openPartyLedger;
        std::function<void()> close;
    };

    LedgerPickerScreen(AppDatabase &db, Actions actions, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QTreeWidget *tree() const { return m_tree; }
    bool isLoaded() const { return m_loaded; }
    // The names listed, headings included, in order.
    QStringList listedTexts() const;

signals:
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void open(QTreeWidgetItem *item);

    AppDatabase &m_db;
    Actions m_actions;
    sql::WatchHandle m_watch;
    LedgerChoices m_lists;
    bool m_loaded = false;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_none = nullptr;
    QTreeWidget *m_tree = nullptr;
};
