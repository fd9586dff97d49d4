#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/items/item_stock_ledger_queries.h"

#include "features/common/ledger_rows.h"
#include "features/common/page.h"
#include "features/common/painted_rows.h"

#include <QWidget>

#include <functional>
#include <memory>

class CompanyContext;
class PeriodBar;

// The rows of one item's stock ledger.
class StockLedgerModel : public RowsModel<StockLedgerRow>
{
    Q_OBJECT
public:
    enum Role
    {
        subtitleRole = Qt::UserRole + 1, // the party ("Cash" without one, "Production" for a run) and the date
        movementRole,                    // "+12" or "-3"
        inwardRole,                      // true for a receipt (green), false for an issue (red)
        balanceRole,                     // "Bal: 9"
        voucherRole,
        productionRole, // true for a production run's line
    };
    using RowsModel::RowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

// A stock ledger's row: the voucher over its party and date, the movement (green in, red out) over the balance.
class StockLedgerRowDelegate : public LedgerRowPainter
{
public:
    explicit StockLedgerRowDelegate(QObject *parent);

protected:
    LedgerRowTexts texts(const QModelIndex &index, const QPalette &palette) const override;
};

// "Stock Ledger": one item's opening, its invoice, return and production lines of a period with the balance
// after each, and its closing, in the item's own unit. The period starts as the financial year of today and
// changes through the period bar; a row opens its voucher (a production run's detail for a run's row). A failed
// load shows "Could not load: …" with Retry. After every save, in this window or another, the ledger is read again
// while shown (BooksFollower), keeping its period, its place and its current row.
class ItemStockLedgerScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t voucherId)> openVoucher;
        std::function<void(int64_t voucherId)> openRun; // a production run's row
        std::function<void()> close;
    };

    ItemStockLedgerScreen(CompanyContext &context, int64_t itemId, Actions actions, QWidget *parent = nullptr);
    ~ItemStockLedgerScreen() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const;
    StockLedgerModel *model() const;
    bool isLoaded() const;

signals:
    // After a ledger, or the failure to load one, has been shown.
    void shown();

private:
    QWidget *buildContent();
    void load();
    void showLedger(const ItemStockLedger &ledger, bool again);

    struct Parts;
    std::unique_ptr<Parts> m;
};
