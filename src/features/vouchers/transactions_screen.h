#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/vouchers/daybook_queries.h"
#include "features/common/page.h"
#include "features/vouchers/daybook_rows.h"
#include "features/vouchers/voucher_dialogs.h"

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class PageStack;
class QListView;

// "Daybook": every posting voucher, newest first, narrowed by type, period and a search text. A row opens
// its voucher's preview; its menu edits, cancels, shows the edit history of, or deletes it. The rows are read
// a window at a time (a few hundred around what is shown) and the window is watched, so a write re-reads only
// it and scrolling to the end of a million vouchers holds no more than the window. A window that cannot be
// read is said in place of the page, with Retry.
class TransactionsScreen : public Page
{
    Q_OBJECT
public:
    struct Dialogs
    {
        VoucherDialogs voucher{};
        // The delete question: "Cancel" answers false, the red "Delete" true.
        std::function<bool(QWidget *, const QString &title, const QString &text)> confirmDelete;
        std::function<std::optional<int>(QWidget *, const QDate &today)> pickYear;
        Dialogs();
    };

    TransactionsScreen(CompanyContext &context, PageStack &pages, std::optional<QString> initialType,
                       std::optional<DateRange> initialRange, std::function<void()> close, Dialogs dialogs = {},
                       QWidget *parent = nullptr);
    ~TransactionsScreen() override;

    // The range in force: the chosen day range, else the period's.
    std::optional<DateRange> range() const;
    const std::optional<QString> &type() const;
    const QString &period() const;
    // The chip under the search field: its text, or empty when none shows.
    QString chipText() const;
    DaybookRowsModel &model();
    QListView *list() const;
    // The centred text shown instead of the list ("No transactions"), empty while rows show.
    QString emptyText() const;

    // What the controls do, public so that tests reach them the way the user does.
    void selectPeriod(const QString &key);
    void setType(const std::optional<QString> &type);
    void clearChip();
    void clickChip();
    void openConfigure();
    void openRow(int row);
    QStringList rowActions(int row) const;
    void chooseAction(int row, const QString &action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleActions();
    QWidget *buildFilters(QWidget *content);
    void buildList(QWidget *content);
    DaybookFilter filter() const;
    void restart();
    void watchWindow();
    void rowsArrived(const std::vector<DaybookRow> &rows);
    void readFailed(std::exception_ptr error);
    void maybeMove();
    void refreshChrome();
    void showRowMenu(int row, const QPoint &globalPos);
    void act(const Voucher &v, const QString &action);
    void confirmDelete(const Voucher &v);

    CompanyContext &m_context;
    PageStack &m_pages;

    struct Parts;
    std::unique_ptr<Parts> m;
};
