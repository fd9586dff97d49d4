#include "features/accounts/ledger_screen.h"

#include "features/accounts/ledger_view.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/settings_queries.h"
#include "services/export/report_workbooks.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/title_bar.h"
#include "features/reports/ledger_display_settings_sheet.h"
#include "features/common/spinner.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kOpeningHint = QStringLiteral("Set on this account \u2014 click to view or change");

// Debit blue and credit orange; lighter tints on a dark background so they stay readable.
QColor _sideColor(bool debit, const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    if (debit)
        return dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x15, 0x65, 0xC0);
    return dark ? QColor(0xFF, 0x8A, 0x65) : QColor(0xE6, 0x4A, 0x19);
}

} // namespace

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

QString balanceSideText(AccountType type, double balance)
{
    if (balance == 0)
        return QStringLiteral("Nil");
    const bool debitNature = ledgerSign(type) > 0;
    return (balance > 0) == debitNature ? QStringLiteral("Debit balance") : QStringLiteral("Credit balance");
}

// ---- model


void LedgerRowsModel::setLedger(AccountLedger ledger, const LedgerDisplayOptions &options)
{
    beginResetModel();
    m_ledger = std::move(ledger);
    m_options = options;
    m_offset = options.showOpeningClosing && !m_ledger.rows.empty() ? 1 : 0;
    endResetModel();
}

void LedgerRowsModel::setOptions(const LedgerDisplayOptions &options)
{
    beginResetModel();
    m_options = options;
    m_offset = options.showOpeningClosing && !m_ledger.rows.empty() ? 1 : 0;
    endResetModel();
}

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
        case subtitleRole:
            if (m_openingHint)
                return *m_openingHint;
            return m_ledger.account ? kOpeningHint : QString();
        case amountRole:
            return inr(std::abs(m_ledger.openingBalance));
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
        return r->debit > 0 ? inr(r->debit) + QStringLiteral(" Dr") : inr(r->credit) + QStringLiteral(" Cr");
    case debitRole:
        return r->debit > 0;
    case balanceRole:
        return m_options.showRunningBalance ? inr(std::abs(r->balance)) : QString();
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

// ---- delegate

QSize LedgerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    return {200, fm.height() * 2 + 18};
}

void LedgerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    const QPalette &pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : pal.color(QPalette::PlaceholderText);
    const bool opening = index.data(LedgerRowsModel::openingRole).toBool();
    const bool openable = index.data(LedgerRowsModel::openableRole).toBool();

    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.88);
    QFont strong = base;
    strong.setWeight(QFont::DemiBold);
    const QFontMetrics fm(base);
    const QRect r = option.rect.adjusted(12, 6, -8, -6);
    const int chevron = 18;
    QRect right(r.right() - 180 - chevron, r.top(), 180, r.height());

    painter->save();
    // Amount and balance, right-aligned.
    const QString amount = index.data(LedgerRowsModel::amountRole).toString();
    painter->setFont(strong);
    painter->setPen(opening || selected ? text : _sideColor(index.data(LedgerRowsModel::debitRole).toBool(), pal));
    const int lineH = fm.height();
    painter->drawText(QRect(right.left(), r.top(), right.width(), lineH), Qt::AlignRight | Qt::AlignVCenter, amount);
    const QString balance = index.data(LedgerRowsModel::balanceRole).toString();
    if (!balance.isEmpty()) {
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(QRect(right.left(), r.top() + lineH + 2, right.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                          balance);
    }
    if (openable) {
        painter->setPen(secondary);
        painter->setFont(base);
        painter->drawText(QRect(r.right() - chevron, r.top(), chevron, r.height()), Qt::AlignCenter,
                          QStringLiteral("\u203A"));
    }
    // Title and subtitle, elided before the amounts.
    const int textWidth = right.left() - r.left() - 12;
    painter->setFont(opening ? strong : base);
    painter->setPen(text);
    const QString title = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    painter->drawText(QRect(r.left(), r.top(), textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter, title);
    const QString subtitle = index.data(LedgerRowsModel::subtitleRole).toString();
    if (!subtitle.isEmpty()) {
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(QRect(r.left(), r.top() + lineH + 2, textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, textWidth));
    }
    // The thin divider under every item.
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// ---- screen

LedgerScreen::LedgerScreen(AppDatabase &db, int64_t accountId, const QDate &today, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_accountId(accountId), m_today(today), m_actions(std::move(actions)),
      m_period(financialYearOf(today))
{
    setObjectName(QStringLiteral("ledgerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(QStringLiteral("Ledger"), this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    auto *fy = new QPushButton(QStringLiteral("FY"), bar);
    fy->setObjectName(QStringLiteral("fyButton"));
    fy->setToolTip(QStringLiteral("Select financial year"));
    auto *range = new QPushButton(QStringLiteral("Change period"), bar);
    range->setObjectName(QStringLiteral("changePeriodButton"));
    range->setToolTip(QStringLiteral("Change period"));
    auto *columns = new QToolButton(bar);
    columns->setObjectName(QStringLiteral("configureColumnsButton"));
    columns->setToolTip(QStringLiteral("Configure columns"));
    setGlyphIcon(columns, Glyph::tune, 20, QPalette::Text);
    m_print = new QPushButton(QStringLiteral("Print"), bar);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setToolTip(QStringLiteral("Print"));
    setGlyphIcon(m_print, Glyph::printer, 18, QPalette::ButtonText);
    m_print->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(fy), static_cast<QWidget *>(range), static_cast<QWidget *>(columns),
                       static_cast<QWidget *>(m_print)})
        bar->addTrailing(w);
    if (m_actions.exports) {
        ExportButton::Setup setup = *m_actions.exports;
        if (!setup.businessName)
            setup.businessName = [this] { return exportBusinessName(m_view->settings()); };
        m_export = new ExportButton(std::move(setup), [this] { return buildWorkbook(); }, QStringLiteral("Ledger"),
                                    std::nullopt, QStringLiteral("Export to Excel"), bar);
        bar->addTrailing(m_export);
    }
    layout->addWidget(bar);
    connect(fy, &QPushButton::clicked, this, &LedgerScreen::pickYear);
    connect(range, &QPushButton::clicked, this, &LedgerScreen::pickRange);
    connect(columns, &QToolButton::clicked, this, [this] { showLedgerDisplaySettingsSheet(this, m_db); });
    connect(m_print, &QPushButton::clicked, this, &LedgerScreen::print);

    LedgerView::Setup view;
    view.whole = [this](const DateRange &period) { return accountLedger(m_db, m_accountId, period.from, period.to); };
    view.firstRows = [this](const DateRange &period, int limit) {
        return accountLedgerFirstRows(m_db, m_accountId, period.from, period.to, limit);
    };
    view.nameObjectName = QStringLiteral("accountName");
    view.name = [](const AccountLedger &ledger) {
        return ledger.account ? ledger.account->name : QStringLiteral("Account");
    };
    view.side = [](const AccountLedger &ledger) { return balanceSideText(ledger.type, ledger.closingBalance); };
    view.showsGroup = true;
    m_view = new LedgerView(m_db, std::move(view), this);
    layout->addWidget(m_view, 1);
    connect(m_view, &LedgerView::activated, this, &LedgerScreen::activate);
    connect(m_view, &LedgerView::shown, this, [this] {
        m_print->setEnabled(true);
        emit shown();
    });
    load();
    m_view->setFocus();
}

LedgerRowsModel *LedgerScreen::model() const
{
    return m_view->model();
}

QListView *LedgerScreen::list() const
{
    return m_view->list();
}

bool LedgerScreen::isLoaded() const
{
    return m_view->isLoaded();
}

void LedgerScreen::setPeriod(const DateRange &period)
{
    m_period = period;
    load();
}

void LedgerScreen::load()
{
    m_print->setEnabled(false);
    m_view->load(m_period);
}

void LedgerScreen::activate(const QModelIndex &index)
{
    if (!index.isValid() || !index.data(LedgerRowsModel::openableRole).toBool())
        return;
    if (index.data(LedgerRowsModel::openingRole).toBool()) {
        if (m_actions.openAccount && model()->ledger().account)
            m_actions.openAccount(*model()->ledger().account);
        return;
    }
    const LedgerRow *row = model()->rowAt(index.row());
    if (!row)
        return;
    if (auto target = openVoucherFor(row->voucherId, row->voucherType); target && m_actions.openVoucher)
        m_actions.openVoucher(*target);
}

void LedgerScreen::pickYear()
{
    const auto year = m_actions.pickYear ? m_actions.pickYear(m_today) : pickFinancialYear(this, m_today);
    if (year)
        setPeriod(financialYearStarting(*year));
}

void LedgerScreen::pickRange()
{
    const QDate first = m_period.from.date(), last = m_period.to.date().addDays(-1);
    const auto range = m_actions.pickRange ? m_actions.pickRange(first, last) : pickDateRange(this, first, last);
    if (range)
        setPeriod({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}

void LedgerScreen::print()
{
    if (!isLoaded() || !m_actions.openPreview)
        return;
    const AccountLedger &ledger = model()->ledger();
    std::optional<QString> group;
    if (ledger.account && ledger.account->groupName && !ledger.account->groupName->isEmpty())
        group = *ledger.account->groupName;
    m_actions.openPreview(ledger, ledger.account ? ledger.account->name : QStringLiteral("Account"), group, m_period);
}

QFuture<std::shared_ptr<Workbook>> LedgerScreen::buildWorkbook()
{
    // The business name is read with the ledger, not taken from the watched settings, which may not have
    // caught up with a name saved a moment ago. The worker runs the two reads in order.
    const DateRange period = m_period;
    QFuture<std::optional<QString>> name = readSetting(m_db, QStringLiteral("business_name"));
    return accountLedger(m_db, m_accountId, period.from, period.to)
        .then(QtFuture::Launch::Async, [period, name](const AccountLedger &ledger) mutable {
            const QString business = exportBusinessName({{QStringLiteral("business_name"), name.result().value_or(QString())}});
            return std::make_shared<Workbook>(ledgerWorkbook(ledger, business, period.from, period.to));
        });
}

void LedgerScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
