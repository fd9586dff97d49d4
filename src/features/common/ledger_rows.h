#pragma once

#include "core/export/ledger_display_options.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/common/routes.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>

// The page a ledger row's voucher opens on: invoices on their preview, money vouchers on the receipt
// preview with its title; none for any other type (a production run) or a row without a voucher.
std::optional<Route> openVoucherFor(std::optional<int64_t> voucherId, const std::optional<QString> &voucherType);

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
    // The next page of the same ledger: its rows go after the rows there, its balance and state replace theirs.
    void appendPage(AccountLedger page);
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
