#include "features/reports/item_stock_ledger_screen.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/app_database.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/labels.h"
#include "features/common/period_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

// ---- model

QVariant StockLedgerModel::data(const QModelIndex &index, int role) const
{
    const StockLedgerRow *row = rowAt(index);
    if (!row)
        return {};
    const StockLedgerRow &r = *row;
    switch (role) {
    case Qt::DisplayRole:
        return r.label;
    case subtitleRole:
        return r.partyName.value_or(QStringLiteral("Cash")) + QStringLiteral(" · ") + dmy(r.date);
    case movementRole:
        return r.qtyIn > 0 ? QStringLiteral("+") + qty(r.qtyIn) : QStringLiteral("-") + qty(r.qtyOut);
    case inwardRole:
        return r.qtyIn > 0;
    case balanceRole:
        return QStringLiteral("Bal: ") + qty(r.balance);
    case voucherRole:
        return QVariant::fromValue<qlonglong>(r.voucherId);
    case Qt::AccessibleTextRole:
        return r.label + QStringLiteral(", ") + data(index, movementRole).toString();
    default:
        return {};
    }
}

// ---- delegate

QSize StockLedgerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    return {200, fm.height() * 2 + 16};
}

void StockLedgerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto [selected, text, secondary] = paintBackground(painter, option, index);
    const ColorScheme &scheme = currentColorScheme();
    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.86);
    QFont strong = base;
    strong.setWeight(QFont::DemiBold);
    const QFontMetrics fm(base);
    const QRect r = option.rect.adjusted(14, 5, -14, -5);
    const int right = 150;

    painter->save();
    painter->setFont(strong);
    painter->setPen(selected ? text : (index.data(StockLedgerModel::inwardRole).toBool() ? scheme.success : scheme.error));
    painter->drawText(QRect(r.right() - right, r.top(), right, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(StockLedgerModel::movementRole).toString());
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(QRect(r.right() - right, r.top() + fm.height() + 2, right, fm.height()),
                      Qt::AlignRight | Qt::AlignVCenter, index.data(StockLedgerModel::balanceRole).toString());
    const int width = r.width() - right - 12;
    painter->setFont(base);
    painter->setPen(text);
    painter->drawText(QRect(r.left(), r.top(), width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(QRect(r.left(), r.top() + fm.height() + 2, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(index.data(StockLedgerModel::subtitleRole).toString(),
                                                     Qt::ElideRight, width));
    paintDivider(painter, option);
    painter->restore();
}

// ---- screen

ItemStockLedgerScreen::ItemStockLedgerScreen(AppDatabase &db, int64_t itemId, const QDate &today, Actions actions,
                                             QWidget *parent)
    : QWidget(parent), m_db(db), m_itemId(itemId), m_actions(std::move(actions)), m_range(financialYearOf(today))
{
    setObjectName(QStringLiteral("itemStockLedgerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Stock Ledger"), this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    layout->addWidget(bar);
    m_periodBar = new PeriodBar(m_range, today, this);
    layout->addWidget(m_periodBar);
    connect(m_periodBar, &PeriodBar::periodChanged, this, &ItemStockLedgerScreen::setPeriod);
    layout->addWidget(divider(this));

    m_body = new QStackedWidget(this);
    m_body->addWidget(makeLoadingPage(m_body));
    m_error = plainLabel(QStringLiteral("loadError"), m_body, "error");
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_body->addWidget(m_error);

    m_content = new QWidget(m_body);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    auto *card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    cardColumn->setSpacing(6);
    m_name = plainLabel(QStringLiteral("itemName"), card);
    QFont big = m_name->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::DemiBold);
    m_name->setFont(big);
    cardColumn->addWidget(m_name);
    const auto kv = [card, cardColumn](const QString &key, const QString &name, bool bold) {
        auto *row = new QHBoxLayout;
        auto *k = plainLabel(name + QStringLiteral("Label"), card);
        k->setText(key);
        auto *v = plainLabel(name, card);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont f = k->font();
            f.setBold(true);
            k->setFont(f);
            v->setFont(f);
        }
        row->addWidget(k, 1);
        row->addWidget(v);
        cardColumn->addLayout(row);
        return v;
    };
    m_opening = kv(QStringLiteral("Opening balance"), QStringLiteral("openingBalance"), false);
    m_closing = kv(QStringLiteral("Closing balance"), QStringLiteral("closingBalance"), true);
    column->addWidget(card);

    m_rowsStack = new QStackedWidget(m_content);
    m_empty = plainLabel(QStringLiteral("emptyText"), m_rowsStack, "secondary");
    m_empty->setText(QStringLiteral("No movement in this period"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_rowsStack->addWidget(m_empty);
    m_model = new StockLedgerModel(this);
    m_list = paintedRowList(QStringLiteral("stockLedgerList"), m_model, m_rowsStack);
    m_list->setItemDelegate(new StockLedgerRowDelegate(m_list));
    m_rowsStack->addWidget(m_list);
    column->addWidget(m_rowsStack, 1);
    m_body->addWidget(m_content);
    layout->addWidget(m_body, 1);

    const auto open = [this](const QModelIndex &index) {
        if (index.isValid() && m_actions.openVoucher)
            m_actions.openVoucher(index.data(StockLedgerModel::voucherRole).toLongLong());
    };
    connect(m_list, &QListView::activated, this, open);
    connect(m_list, &QListView::clicked, this, open);
    load();
    m_list->setFocus();
}

void ItemStockLedgerScreen::setPeriod(const DateRange &period)
{
    m_range = period;
    m_periodBar->setPeriod(period);
    load();
}

void ItemStockLedgerScreen::load()
{
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_body->setCurrentIndex(0);
    itemStockLedger(m_db, m_itemId, m_range.from, m_range.to)
        .then(this,
              [this, generation](const ItemStockLedger &ledger) {
                  if (generation == m_generation)
                      showLedger(ledger);
              })
        .onFailed(this, [this, generation] {
            // Runs inside Qt's catch-all, so the failure is the current exception.
            if (generation != m_generation)
                return;
            m_error->setText(errorText(FailedAction::load, std::current_exception()));
            m_body->setCurrentWidget(m_error);
            emit shown();
        });
}

void ItemStockLedgerScreen::showLedger(const ItemStockLedger &ledger)
{
    m_name->setText(ledger.item.name);
    m_opening->setText(qty(ledger.opening) + QLatin1Char(' ') + ledger.item.unit);
    m_closing->setText(qty(ledger.closing) + QLatin1Char(' ') + ledger.item.unit);
    m_model->setRows(ledger.rows);
    m_rowsStack->setCurrentWidget(ledger.rows.empty() ? static_cast<QWidget *>(m_empty) : m_list);
    if (!ledger.rows.empty())
        m_list->setCurrentIndex(m_model->index(0));
    m_body->setCurrentWidget(m_content);
    m_loaded = true;
    emit shown();
}
