/*
 * Shows one item's stock movements over a period, between an opening and a closing balance. load()
 * reads the ledger for the current range and showLedger() fills the labels and the model, whose
 * roles the row delegate turns into painted text. A change of period and a save reported by the
 * follower both end in load(); after a save the rows already shown stay up and the list keeps its
 * place. The widgets and the follower must exist before the first load, as both are used without a
 * null check.
 */
#include "features/reports/item_stock_ledger_screen.h"
#include "core/platform/clock.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/books_follower.h"
#include "features/common/divider.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/period_bar.h"
#include "features/reports/report_parts.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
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
        // Production is tested first, so a run's row, even one without a party, never reads
        // "Cash". Other rows without a party do.
        return (r.production ? QStringLiteral("Production") : r.partyName.value_or(QStringLiteral("Cash"))) +
               QStringLiteral(" · ") + dmy(r.date);
    case movementRole:
        // The sign and the colour rest on the same test, qtyIn > 0, here and in inwardRole, so
        // they can't disagree. A row with 5 in reads "+5" in the success colour; with nothing in
        // and 2 out it reads "-2" in the error colour.
        return r.qtyIn > 0 ? QStringLiteral("+") + qty(r.qtyIn) : QStringLiteral("-") + qty(r.qtyOut);
    case inwardRole:
        return r.qtyIn > 0;
    case balanceRole:
        return QStringLiteral("Bal: ") + qty(r.balance);
    // One id serves both as the voucher a row opens and as the row's key. It is stored as
    // qlonglong so that toLongLong() reads it back whole.
    case voucherRole:
    case rowKeyRole:
        return QVariant::fromValue<qlonglong>(r.voucherId);
    case productionRole:
        return r.production;
    case Qt::AccessibleTextRole:
        return r.label + QStringLiteral(", ") + data(index, movementRole).toString();
    default:
        return {};
    }
}

// ---- delegate

StockLedgerRowDelegate::StockLedgerRowDelegate(QObject *parent)
    : LedgerRowPainter({.margins = QMargins(14, 5, 14, 5),
                        .figureWidth = 150,
                        .chevronWidth = 0,
                        .smallScale = 0.86,
                        .extraHeight = 16},
                       parent)
{
}

// Colours are looked up at each call and not kept, so rows painted after a theme change use the
// new scheme.
LedgerRowTexts StockLedgerRowDelegate::texts(const QModelIndex &index, const QPalette &) const
{
    const ColorScheme &scheme = currentColorScheme();
    return {.title = index.data(Qt::DisplayRole).toString(),
            .subtitle = index.data(StockLedgerModel::subtitleRole).toString(),
            .figure = index.data(StockLedgerModel::movementRole).toString(),
            .underFigure = index.data(StockLedgerModel::balanceRole).toString(),
            .figureColour = index.data(StockLedgerModel::inwardRole).toBool() ? scheme.success : scheme.error,
            .strongTitle = false,
            .chevron = false};
}

// ---- screen

struct ItemStockLedgerScreen::Parts
{
    // Held by reference, so the database must outlive the screen.
    AppDatabase &db;
    int64_t itemId;
    Actions actions;
    DateRange range;
    // True only while the ledger of the current range is shown: cleared when a read starts and
    // left false when it fails.
    bool loaded = false;
    BooksFollower *follower{};
    PeriodBar *periodBar{};
    QLabel *name{};
    QLabel *opening{};
    QLabel *closing{};
    QStackedWidget *rowsStack{};
    QLabel *empty{};
    QListView *list{};
    StockLedgerModel *model{};
};

// The base class reads actions.close before the actions are moved into Parts, because bases are
// initialised before members. Without a close action the page gets false as its last argument.
ItemStockLedgerScreen::ItemStockLedgerScreen(CompanyContext &context, int64_t itemId, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Stock Ledger"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(),
                  .itemId = itemId,
                  .actions = std::move(actions),
                  .range = financialYearOf(context.clock().now().date())})
{
    setObjectName(QStringLiteral("itemStockLedgerScreen"));
    m->periodBar = new PeriodBar(m->range, context.clock().now().date(), this);
    addHeader(m->periodBar);
    connect(m->periodBar, &PeriodBar::periodChanged, this, &ItemStockLedgerScreen::setPeriod);
    addHeader(divider(this));
    setContent(buildContent());
    setLoader([this] { load(); });
    // Must come before load(), which asks the follower whether this is a read after a save.
    // buildContent() has to run earlier too, since the result goes into the labels and list it
    // makes.
    m->follower = new BooksFollower(m->db, this, [this] { load(); });
    load();
    m->list->setFocus();
}

QWidget *ItemStockLedgerScreen::buildContent()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    cardColumn->setSpacing(6);
    m->name = plainLabel(QStringLiteral("itemName"), card);
    QFont big = m->name->font();
    // Scales the font in use instead of setting a fixed size, so a 10 point font becomes 13.5 and
    // larger system fonts stay in proportion.
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::DemiBold);
    m->name->setFont(big);
    cardColumn->addWidget(m->name);
    m->opening = reportparts::valueLine(card, cardColumn,
                                        {QStringLiteral("openingBalanceLabel"), QStringLiteral("Opening balance")},
                                        QStringLiteral("openingBalance"), false);
    m->closing = reportparts::valueLine(card, cardColumn,
                                        {QStringLiteral("closingBalanceLabel"), QStringLiteral("Closing balance")},
                                        QStringLiteral("closingBalance"), true);
    column->addWidget(card);

    // Holds the note and the list in one place; showLedger() picks which of them is seen.
    m->rowsStack = new QStackedWidget(content);
    m->empty = listNote(QStringLiteral("emptyText"), QStringLiteral("No movement in this period"), m->rowsStack);
    m->rowsStack->addWidget(m->empty);
    m->model = new StockLedgerModel(this);
    m->list = paintedRowList(QStringLiteral("stockLedgerList"), m->model, m->rowsStack);
    m->list->setItemDelegate(new StockLedgerRowDelegate(m->list));
    m->rowsStack->addWidget(m->list);
    column->addWidget(m->rowsStack, 1);

    // A production run's row goes to openRun, any other to openVoucher, both with the voucher id.
    // An action that was not supplied makes the row do nothing.
    const auto open = [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const auto &action = index.data(StockLedgerModel::productionRole).toBool() ? m->actions.openRun
                                                                                   : m->actions.openVoucher;
        if (action)
            action(index.data(StockLedgerModel::voucherRole).toLongLong());
    };
    connect(m->list, &QListView::activated, this, open);
    connect(m->list, &QListView::clicked, this, open);
    return content;
}

ItemStockLedgerScreen::~ItemStockLedgerScreen()
{
    // The children go while Parts is still alive. Left to the QObject base they would go after the
    // members, and a late signal could reach a lambda that uses m.
    deleteChildrenFirst(this);
}

void ItemStockLedgerScreen::setPeriod(const DateRange &period)
{
    // The range is stored before load(), which reads it from here. The period bar is set as well,
    // so a period chosen from code shows in the bar.
    m->range = period;
    m->periodBar->setPeriod(period);
    load();
}

void ItemStockLedgerScreen::load()
{
    m->loaded = false;
    // After a save the ledger shown stays until the new one arrives, and the list keeps its place and row.
    const bool again = m->follower->rereading() && state() == State::content;
    if (!again)
        showLoading();
    m->follower->readStarted();
    // Named with its class because this class's own load() hides the base one. Both outcomes call
    // readEnded(), matching the readStarted() above; a path without it would leave the follower
    // with a read that never ends.
    Page::load(
        itemStockLedger(m->db, m->itemId, m->range.from, m->range.to),
        [this, again](const ItemStockLedger &ledger) {
            showLedger(ledger, again);
            m->follower->readEnded();
        },
        0,
        [this](std::exception_ptr error) {
            loadFailed(error);
            // Sent after a failure too, so a listener has to ask isLoaded() to tell the two apart.
            emit shown();
            m->follower->readEnded();
        });
}

void ItemStockLedgerScreen::showLedger(const ItemStockLedger &ledger, bool again)
{
    m->name->setText(ledger.item.name);
    m->opening->setText(qty(ledger.opening) + QLatin1Char(' ') + ledger.item.unit);
    m->closing->setText(qty(ledger.closing) + QLatin1Char(' ') + ledger.item.unit);
    // The place is worth keeping only if the list was on view. When a save adds the first movement
    // to an empty period, the note was showing, so the rows are set plainly and the first one
    // becomes current.
    const bool keep = again && m->rowsStack->currentWidget() == m->list;
    if (keep)
        keepingPlace(m->list, [&] { m->model->setRows(ledger.rows); });
    else
        m->model->setRows(ledger.rows);
    // The cast gives both branches one type; a QLabel pointer and a QListView pointer have no
    // common type of their own.
    m->rowsStack->setCurrentWidget(ledger.rows.empty() ? static_cast<QWidget *>(m->empty) : m->list);
    if (!ledger.rows.empty() && !keep)
        m->list->setCurrentIndex(m->model->index(0));
    showContent();
    // Set before the signal, so a listener that asks isLoaded() gets true.
    m->loaded = true;
    emit shown();
}

const DateRange &ItemStockLedgerScreen::period() const { return m->range; }
PeriodBar *ItemStockLedgerScreen::periodBar() const { return m->periodBar; }
StockLedgerModel *ItemStockLedgerScreen::model() const { return m->model; }
bool ItemStockLedgerScreen::isLoaded() const { return m->loaded; }
