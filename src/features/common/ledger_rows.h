#pragma once

#include "core/export/ledger_display_options.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/common/painted_rows.h"
#include "features/common/routes.h"

#include <QAbstractListModel>
#include <QColor>
#include <QMargins>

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

// The measures of a ledger's rows: the margins inside a row, the width of the figures' column at the right, the
// room for a chevron beside it, the size of the smaller texts and the height a row has over its two lines.
struct LedgerRowLook
{
    QMargins margins;
    int figureWidth = 0;
    int chevronWidth = 0;
    qreal smallScale = 1.0;
    int extraHeight = 0;
};

// What one ledger row shows: a title over a subtitle at the left, a figure over a smaller one at the right (in
// its own colour when not selected; none: the text's), a chevron when the row opens something.
struct LedgerRowTexts
{
    QString title;
    QString subtitle;
    QString figure;
    QString underFigure;
    std::optional<QColor> figureColour;
    bool strongTitle = false;
    bool chevron = false;
};

// Paints a ledger's rows, an account's, a party's or an item's stock: a subclass says what a row shows.
class LedgerRowPainter : public PaintedRowDelegate
{
public:
    LedgerRowPainter(const LedgerRowLook &look, QObject *parent) : PaintedRowDelegate(parent), m_look(look) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final;

protected:
    virtual LedgerRowTexts texts(const QModelIndex &index, const QPalette &palette) const = 0;

private:
    LedgerRowLook m_look;
};

class LedgerRowDelegate : public LedgerRowPainter
{
public:
    explicit LedgerRowDelegate(QObject *parent);

protected:
    LedgerRowTexts texts(const QModelIndex &index, const QPalette &palette) const override;
};
