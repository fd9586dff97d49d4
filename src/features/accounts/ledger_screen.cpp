#include "features/accounts/ledger_screen.h"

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

std::optional<VoucherTarget> openVoucherFor(std::optional<int64_t> voucherId, const std::optional<QString> &voucherType)
{
    if (!voucherId || !voucherType)
        return std::nullopt;
    const QVariant id = QVariant::fromValue<qlonglong>(*voucherId);
    static const QStringList invoices{QStringLiteral("sale"), QStringLiteral("purchase"),
                                      QStringLiteral("sales_return"), QStringLiteral("purchase_return")};
    if (invoices.contains(*voucherType))
        return VoucherTarget{QStringLiteral("invoice_preview"), {{QStringLiteral("voucherId"), id}}};
    static const QList<std::pair<QString, QString>> receipts{
        {QStringLiteral("payment_in"), QStringLiteral("Payment In")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment Out")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other Income")},
    };
    for (const auto &[type, title] : receipts)
        if (*voucherType == type)
            return VoucherTarget{QStringLiteral("receipt_preview"),
                                 {{QStringLiteral("voucherId"), id}, {QStringLiteral("title"), title}}};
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

namespace {
// Rows shown before the whole period has been read: a few screens' worth.
constexpr int kFirstRows = 200;
} // namespace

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
            setup.businessName = [this] { return exportBusinessName(m_settings); };
        m_export = new ExportButton(std::move(setup), [this] { return buildWorkbook(); }, QStringLiteral("Ledger"),
                                    std::nullopt, QStringLiteral("Export to Excel"), bar);
        bar->addTrailing(m_export);
    }
    layout->addWidget(bar);
    connect(fy, &QPushButton::clicked, this, &LedgerScreen::pickYear);
    connect(range, &QPushButton::clicked, this, &LedgerScreen::pickRange);
    connect(columns, &QToolButton::clicked, this, [this] { showLedgerDisplaySettingsSheet(this, m_db); });
    connect(m_print, &QPushButton::clicked, this, &LedgerScreen::print);

    // Header: the account and the period on the left, the closing balance on the right.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ledgerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto *left = new QVBoxLayout;
    m_title = plainLabel(QStringLiteral("accountName"), header, "title");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_periodLabel = plainLabel(QStringLiteral("periodLabel"), header, "secondary");
    m_group = plainLabel(QStringLiteral("groupLabel"), header, "secondary");
    left->addWidget(m_title);
    left->addWidget(m_periodLabel);
    left->addWidget(m_group);
    row->addLayout(left, 1);
    auto *rightCol = new QVBoxLayout;
    m_closing = plainLabel(QStringLiteral("closingBalance"), header);
    QFont big = m_closing->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_closing->setFont(big);
    m_closing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_side = plainLabel(QStringLiteral("closingSide"), header, "secondary");
    m_side->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightCol->addWidget(m_closing);
    rightCol->addWidget(m_side);
    row->addLayout(rightCol);
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_body = new QStackedWidget(this);
    auto *loading = makeLoadingPage(m_body);
    m_body->addWidget(loading);

    m_empty = plainLabel(QStringLiteral("emptyText"), m_body, "secondary");
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_loadError = plainLabel(QStringLiteral("loadErrorText"), m_body, "error");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_body->addWidget(m_loadError);

    m_model = new LedgerRowsModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("ledgerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LedgerRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    connect(m_list, &QListView::activated, this, &LedgerScreen::activate);
    connect(m_list, &QListView::clicked, this, &LedgerScreen::activate);

    // The switches reshape the rows already loaded; the ledger itself does not change with them.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_loaded)
            applyOptions();
    });
    load();
    m_list->setFocus();
}

void LedgerScreen::setPeriod(const DateRange &period)
{
    m_period = period;
    load();
}

void LedgerScreen::load()
{
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_shownFirstRows = false;
    m_print->setEnabled(false);
    m_body->setCurrentIndex(0);
    const QDate last = m_period.to.date().addDays(-1);
    m_periodLabel->setText(dmy(m_period.from) + QStringLiteral(" \u2014 ") + dmy(last));
    // The first rows come at once and are shown while the whole period is read behind them; the whole
    // ledger then takes their place without moving the list.
    accountLedgerFirstRows(m_db, m_accountId, m_period.from, m_period.to, kFirstRows)
        .then(this, [this, generation](AccountLedger ledger) {
            if (generation == m_generation && !m_loaded)
                showLedger(std::move(ledger));
        })
        .onFailed(this, [](const std::exception &) {});
    accountLedger(m_db, m_accountId, m_period.from, m_period.to)
        .then(this, [this, generation](AccountLedger ledger) {
            if (generation == m_generation)
                showLedger(std::move(ledger));
        })
        .onFailed(this, [this, generation](const std::exception &error) {
            // The reason takes the place of the rows; printing stays off.
            if (generation != m_generation)
                return;
            m_loadError->setText(errorText(FailedAction::load, error));
            m_body->setCurrentWidget(m_loadError);
        });
}

void LedgerScreen::showLedger(AccountLedger ledger)
{
    m_title->setText(ledger.account ? ledger.account->name : QStringLiteral("Account"));
    const QString group = ledger.account && ledger.account->groupName ? *ledger.account->groupName : QString();
    m_group->setText(group);
    const bool complete = ledger.complete;
    // The closing balance is known only once the whole period has been read.
    m_closing->setText(complete ? inr(std::abs(ledger.closingBalance)) : QStringLiteral("\u2026"));
    m_side->setText(complete ? balanceSideText(ledger.type, ledger.closingBalance) : QString());
    if (ledger.rows.empty()) {
        m_empty->setText(QStringLiteral("No entries in this period.\nOpening balance ") +
                         inr(std::abs(ledger.openingBalance)) + QLatin1Char('.'));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    const bool replacingFirstRows = m_shownFirstRows;
    const int currentRow = m_list->currentIndex().row();
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setLedger(std::move(ledger), LedgerDisplayOptions::fromSettings(m_settings));
    applyOptions();
    if (replacingFirstRows) {
        if (currentRow >= 0 && currentRow < m_model->rowCount())
            m_list->setCurrentIndex(m_model->index(currentRow));
        m_list->verticalScrollBar()->setValue(scroll);
    }
    m_shownFirstRows = !complete;
    m_loaded = complete;
    m_print->setEnabled(complete);
    if (complete)
        emit shown();
}

void LedgerScreen::applyOptions()
{
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(m_settings);
    m_group->setVisible(options.showGroup && !m_group->text().isEmpty());
    m_model->setOptions(options);
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}

void LedgerScreen::activate(const QModelIndex &index)
{
    if (!index.isValid() || !index.data(LedgerRowsModel::openableRole).toBool())
        return;
    if (index.data(LedgerRowsModel::openingRole).toBool()) {
        if (m_actions.openAccount && m_model->ledger().account)
            m_actions.openAccount(*m_model->ledger().account);
        return;
    }
    const LedgerRow *row = m_model->rowAt(index.row());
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
    if (!m_loaded || !m_actions.openPreview)
        return;
    const AccountLedger &ledger = m_model->ledger();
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
    if (event->key() == Qt::Key_Escape && m_actions.close) {
        m_actions.close();
        return;
    }
    QWidget::keyPressEvent(event);
}
