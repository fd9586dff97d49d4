/*
 * Turns an account's ledger into list rows and paints them. The model holds the ledger with its
 * display options and answers each role with a finished text or flag; the delegate gathers these
 * into a `LedgerRowTexts`, which the painter draws as two lines with a figure on the right.
 * `setLedger` replaces the content and `appendPage` extends it. An opening row may stand above the
 * ledger's own rows, so `m_offset` (0 or 1) separates view rows from ledger rows and has to follow
 * both the options and whether there are rows.
 */
#include "features/common/ledger_rows.h"

#include "core/accounting/balance_side.h"
#include "core/format/format.h"

#include <QPainter>

#include <cmath>

namespace {

const QString kOpeningHint = QStringLiteral("Set on this account \u2014 click to view or change");

// Debit blue and credit orange; lighter tints on a dark background so they stay readable.
QColor _sideColor(bool debit, const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a base of 40 takes the light tints and one of 240 the
    // strong colours.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    if (debit)
        return dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x15, 0x65, 0xC0);
    return dark ? QColor(0xFF, 0x8A, 0x65) : QColor(0xE6, 0x4A, 0x19);
}

// A balance as the ledger prints it: its size and its side ("₹1,000.00 Cr"), no side when exactly 0.
QString _balanceText(AccountType type, double balance)
{
    // The side text stands in for the sign, which is why the figure itself goes through
    // `std::abs`.
    const QString side = balanceSideText(type, balance, BalanceWording::mark);
    return side.isEmpty() ? inr(std::abs(balance)) : inr(std::abs(balance)) + QLatin1Char(' ') + side;
}

} // namespace

// Gives no route when the id or the type is missing or the type is in neither list. The model's
// `openableRole` asks this same function, so a type added here also gets its chevron.
std::optional<Route> openVoucherFor(std::optional<int64_t> voucherId, const std::optional<QString> &voucherType)
{
    if (!voucherId || !voucherType)
        return std::nullopt;
    static const QStringList invoices{QStringLiteral("sale"), QStringLiteral("purchase"),
                                      QStringLiteral("sales_return"), QStringLiteral("purchase_return")};
    if (invoices.contains(*voucherType))
        return route::InvoicePreview{*voucherId};
    static const QList<std::pair<QString, QString>> receipts{
        {QStringLiteral("payment_in"), QStringLiteral("Payment In")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment Out")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other Income")},
    };
    for (const auto &[type, title] : receipts)
        if (*voucherType == type)
            return route::ReceiptPreview{*voucherId, title};
    return std::nullopt;
}

// ---- model


void LedgerRowsModel::setLedger(AccountLedger ledger, const LedgerDisplayOptions &options)
{
    beginResetModel();
    m_ledger = std::move(ledger);
    m_options = options;
    // An empty ledger has no opening row even with the option on. With 20 rows and the option on,
    // the view has 21 rows and ledger row 0 is view row 1.
    m_offset = options.showOpeningClosing && !m_ledger.rows.empty() ? 1 : 0;
    endResetModel();
}

void LedgerRowsModel::appendPage(AccountLedger page)
{
    // The first rows can move `m_offset` from 0 to 1, which a plain insert would not announce, so
    // this case goes through the reset in `setLedger`. The opening balance, type and account stay
    // those already held.
    if (m_ledger.rows.empty() && !page.rows.empty()) { // the opening item may come with the first row
        AccountLedger whole = std::move(m_ledger);
        whole.rows = std::move(page.rows);
        whole.closingBalance = page.closingBalance;
        whole.complete = page.complete;
        whole.next = page.next;
        setLedger(std::move(whole), m_options);
        return;
    }
    // An empty page must not reach `beginInsertRows`, as its last row would come before its first.
    if (!page.rows.empty()) {
        const int first = rowCount();
        // Both ends are view rows and inclusive: with 20 rows, the opening row and a page of 10,
        // rows 21 to 30 are announced.
        beginInsertRows({}, first, first + int(page.rows.size()) - 1);
        m_ledger.rows.insert(m_ledger.rows.end(), std::make_move_iterator(page.rows.begin()),
                             std::make_move_iterator(page.rows.end()));
    }
    // Taken over from an empty page too, so a page without rows can still mark the ledger
    // complete.
    m_ledger.closingBalance = page.closingBalance;
    m_ledger.complete = page.complete;
    m_ledger.next = page.next;
    if (m_ledger.complete)
        m_ledger.periodClosingBalance.reset();
    // Moving the rows out left `page.rows` at its old size, so this test matches the one that
    // began the insert.
    if (!page.rows.empty())
        endInsertRows();
}

void LedgerRowsModel::setOptions(const LedgerDisplayOptions &options)
{
    // A reset rather than a data change, because the opening row may appear or vanish with the
    // options.
    beginResetModel();
    m_options = options;
    m_offset = options.showOpeningClosing && !m_ledger.rows.empty() ? 1 : 0;
    endResetModel();
}

// Null for the opening row (view row 0 less an offset of 1 is -1) and for rows past the end. The
// pointer goes into the ledger's vector, so it must not be kept across `setLedger` or
// `appendPage`.
const LedgerRow *LedgerRowsModel::rowAt(int row) const
{
    const int i = row - m_offset;
    return i >= 0 && i < int(m_ledger.rows.size()) ? &m_ledger.rows[size_t(i)] : nullptr;
}

int LedgerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ledger.rows.size()) + m_offset;
}

QVariant LedgerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() < m_offset) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("Opening balance");
        // A hint that was set wins over the standard one and makes the row openable even without
        // an account.
        case subtitleRole:
            if (m_openingHint)
                return *m_openingHint;
            return m_ledger.account ? kOpeningHint : QString();
        case amountRole:
            return _balanceText(m_ledger.type, m_ledger.openingBalance);
        case openableRole:
            return m_openingHint.has_value() || m_ledger.account.has_value();
        case openingRole:
            return true;
        default:
            return {};
        }
    }
    const LedgerRow *r = rowAt(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->particulars;
    case subtitleRole:
        return m_options.showReference ? dmy(r->date) + QStringLiteral(" \u00B7 ") + r->reference : dmy(r->date);
    case amountRole:
        // A row without a positive debit is shown as a credit; `debitRole` uses the same test, so
        // colour and suffix agree.
        return r->debit > 0 ? inr(r->debit) + QStringLiteral(" Dr") : inr(r->credit) + QStringLiteral(" Cr");
    case debitRole:
        return r->debit > 0;
    case balanceRole:
        return m_options.showRunningBalance ? _balanceText(m_ledger.type, r->balance) : QString();
    case openableRole:
        return openVoucherFor(r->voucherId, r->voucherType).has_value();
    case openingRole:
        return false;
    case Qt::ToolTipRole:
        return r->particulars;
    default:
        return {};
    }
}

// ---- delegates

QSize LedgerRowPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    // With a font 16 pixels high and 18 extra, a row is 2 * 16 + 18 = 50 pixels high.
    return {200, fm.height() * 2 + m_look.extraHeight};
}

void LedgerRowPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowInk ink = paintBackground(painter, option, index);
    const LedgerRowTexts row = texts(index, option.palette);

    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * m_look.smallScale);
    QFont strong = base;
    strong.setWeight(QFont::DemiBold);
    const QFontMetrics fm(base);
    const int lineH = fm.height();
    const QRect r = option.rect.marginsRemoved(m_look.margins);
    // The chevron's width is set aside even on rows without one, so the figures line up. For a 400
    // pixel row at x = 0 with the margins and widths of `LedgerRowDelegate`, `r` spans 12 to 391,
    // the figure starts at 391 - 180 - 18 = 193, and the title gets 193 - 12 - 12 = 169 pixels.
    const QRect right(r.right() - m_look.figureWidth - m_look.chevronWidth, r.top(), m_look.figureWidth, r.height());

    painter->save();
    // The figure and what is under it, right-aligned.
    painter->setFont(strong);
    // A selected row drops the side's colour for the selection's own text colour.
    painter->setPen(ink.selected || !row.figureColour ? ink.text : *row.figureColour);
    painter->drawText(QRect(right.left(), r.top(), right.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                      row.figure);
    if (!row.underFigure.isEmpty()) {
        painter->setFont(small);
        painter->setPen(ink.secondary);
        painter->drawText(QRect(right.left(), r.top() + lineH + 2, right.width(), lineH),
                          Qt::AlignRight | Qt::AlignVCenter, row.underFigure);
    }
    if (row.chevron) {
        painter->setPen(ink.secondary);
        painter->setFont(base);
        painter->drawText(QRect(r.right() - m_look.chevronWidth, r.top(), m_look.chevronWidth, r.height()),
                          Qt::AlignCenter, QStringLiteral("\u203A"));
    }
    // Title and subtitle, elided before the figures.
    const int textWidth = right.left() - r.left() - 12;
    painter->setFont(row.strongTitle ? strong : base);
    painter->setPen(ink.text);
    painter->drawText(QRect(r.left(), r.top(), textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(row.title, Qt::ElideRight, textWidth));
    // Measured with the small font it is drawn in, so the text is cut where it really runs out of
    // room.
    if (!row.subtitle.isEmpty()) {
        painter->setFont(small);
        painter->setPen(ink.secondary);
        painter->drawText(QRect(r.left(), r.top() + lineH + 2, textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(row.subtitle, Qt::ElideRight, textWidth));
    }
    paintDivider(painter, option);
    painter->restore();
}

// The extra height of 18 covers the margins above and below (6 + 6) and the 2 pixel gap between
// the lines, with 4 to spare.
LedgerRowDelegate::LedgerRowDelegate(QObject *parent)
    : LedgerRowPainter({.margins = QMargins(12, 6, 8, 6),
                        .figureWidth = 180,
                        .chevronWidth = 18,
                        .smallScale = 0.88,
                        .extraHeight = 18},
                       parent)
{
}

LedgerRowTexts LedgerRowDelegate::texts(const QModelIndex &index, const QPalette &palette) const
{
    const bool opening = index.data(LedgerRowsModel::openingRole).toBool();
    const bool debit = index.data(LedgerRowsModel::debitRole).toBool();
    // The opening row answers no `debitRole`, so `debit` reads false there; without the `opening`
    // test its figure would take the credit colour.
    return {.title = index.data(Qt::DisplayRole).toString(),
            .subtitle = index.data(LedgerRowsModel::subtitleRole).toString(),
            .figure = index.data(LedgerRowsModel::amountRole).toString(),
            .underFigure = index.data(LedgerRowsModel::balanceRole).toString(),
            .figureColour = opening ? std::nullopt : std::optional(_sideColor(debit, palette)),
            .strongTitle = opening,
            .chevron = index.data(LedgerRowsModel::openableRole).toBool()};
}
