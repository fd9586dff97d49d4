#pragma once

#include "core/accounting/financial_year.h"
#include "core/export/ledger_display_options.h"
#include "data/database/ledger_queries.h"
#include "data/sql/watch_hub.h"
#include "features/common/export_button.h"
#include "features/common/period_bar.h"
#include "features/common/routes.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class AppDatabase;
class LedgerView;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class QPushButton;

// The page a ledger row's voucher opens on: invoices on their preview, money vouchers on the receipt
// preview with its title; none for any other type (a production run) or a row without a voucher.
std::optional<Route> openVoucherFor(std::optional<int64_t> voucherId, const std::optional<QString> &voucherType);

// "Nil" for exactly 0, else "Debit balance" or "Credit balance" by the nature and the sign.
QString balanceSideText(AccountType type, double balance);

// The rows of one ledger as the screen lists them: the opening item (when on) and one item per journal line.
// Only the visible rows are painted, so a ledger of hundreds of thousands of lines costs no widgets.
class LedgerRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1, // date, and " · " reference when on; the opening item's hint
        amountRole,                      // "₹1,000.00 Dr" / "₹0.00 Cr"; the opening's amount
        debitRole,                       // true for a debit amount (painted blue), false for credit (orange)
        balanceRole,                     // the running balance, empty when off
        openableRole,                    // a chevron and a reaction to activation
        openingRole,                     // the opening item
    };
    using QAbstractListModel::QAbstractListModel;

    void setLedger(AccountLedger ledger, const LedgerDisplayOptions &options);
    // The opening item's hint; once set, the opening item can be opened whether or not the ledger has an
    // account (a party's opening balance is set on the party).
    void setOpeningHint(const QString &hint) { m_openingHint = hint; }
    void setOptions(const LedgerDisplayOptions &options);
    const AccountLedger &ledger() const { return m_ledger; }
    // The ledger row behind a model row, or none for the opening item.
    const LedgerRow *rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    AccountLedger m_ledger;
    LedgerDisplayOptions m_options;
    int m_offset = 0; // 1 when the opening item leads
    std::optional<QString> m_openingHint;
};

class LedgerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// "Ledger": one account's lines over a period (the financial year of today at first), with the opening and
// closing balances. The period changes through "FY" and "Change period"; "Configure columns" edits the
// company's ledger switches; "Print" opens the PDF preview once the ledger has loaded.
class LedgerScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Account &)> openAccount;
        std::function<void(const Route &)> openVoucher;
        // The loaded ledger, its title ("Account" without an account), group name (none when hidden or
        // empty) and period.
        std::function<void(const AccountLedger &, const QString &title, const std::optional<QString> &group,
                           const DateRange &period)>
            openPreview;
        std::function<void()> close;
        // Seams for the two pickers; the dialogs when empty.
        std::function<std::optional<int>(const QDate &today)> pickYear;
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
        // Where the export button writes and hands on the workbook; no export button without it. An empty
        // business name source reads the screen's own settings.
        std::optional<ExportButton::Setup> exports;
    };

    LedgerScreen(AppDatabase &db, int64_t accountId, const QDate &today, Actions actions, QWidget *parent = nullptr);

    const DateRange &period() const { return m_period; }
    void setPeriod(const DateRange &period);
    LedgerRowsModel *model() const;
    QListView *list() const;
    bool isLoaded() const;
    // None when the screen was made without exports.
    ExportButton *exportButton() const { return m_export; }
    // A fresh ledger of the current period as a workbook.
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

    void pickYear();
    void pickRange();
    void print();

signals:
    // After a ledger has been shown.
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load();
    void activate(const QModelIndex &index);

    AppDatabase &m_db;
    int64_t m_accountId;
    QDate m_today;
    Actions m_actions;
    DateRange m_period;
    LedgerView *m_view = nullptr;
    QPushButton *m_print = nullptr;
    ExportButton *m_export = nullptr;
};
