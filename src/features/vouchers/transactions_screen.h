#pragma once

#include "core/accounting/financial_year.h"
#include "core/export/daybook_display_options.h"
#include "core/settings/settings_map.h"
#include "data/database/daybook_queries.h"
#include "data/sql/watch_hub.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class PageStack;
class QListView;

// The rows of the day book's window. Only the rows in view are painted; the model holds at most the window.
class DaybookRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        amountRole,
        cancelledRole,
        moneyInRole,
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<DaybookRow> rows);
    void setLook(const SettingsMap &settings, const DaybookDisplayOptions &options);
    const std::vector<DaybookRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<DaybookRow> m_rows;
    SettingsMap m_settings;
    DaybookDisplayOptions m_options;
};

class DaybookRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The menu button's place in a row.
    static QRect menuRect(const QRect &row);
};

// "Daybook": every posting voucher, newest first, narrowed by type, period and a search text. A row opens
// its voucher's preview; its menu edits, cancels, shows the edit history of, or deletes it. The rows are read
// a window at a time (a few hundred around what is shown) and the window is watched, so a write re-reads only
// it and scrolling to the end of a million vouchers holds no more than the window.
class TransactionsScreen : public QWidget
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
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBody();
    DaybookFilter filter() const;
    void restart();
    void watchWindow();
    void rowsArrived(const std::vector<DaybookRow> &rows);
    void maybeMove();
    void refreshChrome();
    void showRowMenu(int row, const QPoint &globalPos);
    void editVoucher(const Voucher &v);
    void cancelVoucher(const Voucher &v);
    void confirmDelete(const Voucher &v);

    CompanyContext &m_context;
    PageStack &m_pages;
    std::function<void()> m_close;

    struct Parts;
    std::unique_ptr<Parts> m;
};
