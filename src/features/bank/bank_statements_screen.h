#pragma once

#include "data/database/bank_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/accounts_table.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppDatabase;
class QStackedWidget;
class QVBoxLayout;
namespace auth {
class CurrentUser;
}

// "Statements — {account}": the statements imported against one account, newest first, each deletable with
// everything posted from it. Deleting a statement whose lines were posted deletes those vouchers, so it
// needs the right to delete vouchers.
class BankStatementsScreen : public QWidget
{
    Q_OBJECT
public:
    BankStatementsScreen(AppDatabase &db, auth::CurrentUser &user, Account account, std::function<void()> close = {},
                         QWidget *parent = nullptr);

    // "01/04/2024 – 30/04/2024 · 87 row(s)"; only the row count when either date is missing.
    static QString subtitle(const BankImport &import);
    // The delete dialog's text for a statement with these counts.
    static QString deleteText(const BankImportCounts &counts, const QString &fileName);
    static const QString kDeleteRefusal;

    bool isLoaded() const { return m_loaded; }

signals:
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showImports(const std::vector<BankImportRow> &rows);
    void _confirmDelete(const BankImport &import);

    AppDatabase &m_db;
    auth::CurrentUser &m_user;
    Account m_account;
    std::function<void()> m_close;
    sql::WatchHandle m_watch;
    bool m_loaded = false;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_listPage = nullptr;
    QVBoxLayout *m_tiles = nullptr;
};
