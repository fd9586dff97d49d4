/*
 * Fills the Daybook page with a live list of vouchers, narrowed by search text, type and period,
 * and held as a sliding window over the books. A changed filter goes through restart(), which puts
 * the window back at the top and calls watchWindow(). The watch hands its rows to rowsArrived(),
 * which swaps them into the model, restores the scroll position and lets maybeMove() grow or shift
 * the window. The steps share their state in Parts, where the moving flag keeps scroll signals
 * from asking for another window too early. Clicks and menu choices on a row end in openRow() or
 * act().
 */
#include "features/vouchers/transactions_screen.h"

#include "core/files/attachment_store.h"
#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/flow_layout.h"
#include "features/common/icons.h"
#include "features/common/ledger_rows.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/period_bar.h"
#include "features/common/routes.h"
#include "features/common/screen_parts.h"
#include "features/common/segment_button.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/vouchers/daybook_display_settings_sheet.h"
#include "features/vouchers/daybook_rows.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "services/auth/current_user.h"
#include "services/vouchers/daybook.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows read at a time, and the most the window holds.
constexpr int kPageRows = 100;
// Three pages. The window grows from 100 to 200 to 300 rows and then slides by one page at a time,
// so rows around the view stay loaded and can be found again after the move.
constexpr int kWindowRows = 300;

// A key other than the first three is shown as Delete, so a new action needs a branch here as well
// as in act().
QString _actionText(const QString &action)
{
    if (action == QLatin1String("edit"))
        return QStringLiteral("Edit");
    if (action == QLatin1String("cancel"))
        return QStringLiteral("Cancel");
    if (action == QLatin1String("history"))
        return QStringLiteral("Edit history");
    return QStringLiteral("Delete");
}

// With the verb "Delete", the title "Payment In" and number 12 this gives "Delete Payment In
// #12?".
QString _numbered(const QString &verb, const Voucher &v)
{
    return verb + QLatin1Char(' ') + VoucherTypeDefaults::titleFor(v.type) + QStringLiteral(" #") +
           QString::number(v.number) + QLatin1Char('?');
}

} // namespace

// The default questions. They are function members, so a caller of the constructor can put others
// in their place.
TransactionsScreen::Dialogs::Dialogs()
    : confirmDelete([](QWidget *parent, const QString &title, const QString &text) {
          return confirm(parent, title, text, QStringLiteral("Delete"), true);
      }),
      pickYear([](QWidget *parent, const QDate &today) { return pickFinancialYear(parent, today); })
{
}

struct TransactionsScreen::Parts
{
    Dialogs dialogs{};
    QDate today{};
    // No value means all types.
    std::optional<QString> type{};
    QString period = QStringLiteral("all");
    std::optional<int> fyStart{};
    // Set only by the constructor. While it is there it outranks the period, and picking a period
    // drops it.
    std::optional<DateRange> customRange{};
    // The search text as foldSearchText() returns it, which is what the filter uses. The field
    // itself keeps the text as typed.
    QString query{};
    // The window: from `start` (the top when none), at most `limit` rows.
    std::optional<DaybookKey> start{};
    int limit = 0;
    // Set when another window is asked for, cleared when its rows are in place or the read failed.
    // maybeMove() does nothing while it is set.
    bool moving = false;
    bool atEnd = false;
    // Where a search too short for the index stopped looking, when it did (daybook_queries.h).
    std::optional<DaybookKey> searchedTo{};
    // The query for which the "Searched back to" message was last shown, so that rows arriving
    // again for the same search do not repeat it.
    QString searchTold{};
    bool loaded = false;
    sql::WatchHandle watch{};
    DaybookRowsModel *model = nullptr;
    QLineEdit *search = nullptr;
    QWidget *chipRow = nullptr;
    QPushButton *chip = nullptr;
    // "New Expense" and the like while the list shows one type that has a form.
    QPushButton *newButton = nullptr;
    QToolButton *chipClose = nullptr;
    QButtonGroup *typeChips = nullptr;
    QStackedWidget *body = nullptr;
    QListView *list = nullptr;
    QLabel *empty = nullptr;
    QMenu *periodMenu = nullptr;
    QMenu *rowMenu = nullptr;
};

// The designated initializers have to follow the order of the fields in Parts. The order of
// building matters too: the model comes before the list that shows it, and the title button, chips
// and list come before restart(), which uses them.
TransactionsScreen::TransactionsScreen(CompanyContext &context, PageStack &pages, std::optional<QString> initialType,
                                       std::optional<DateRange> initialRange, std::function<void()> close,
                                       Dialogs dialogs, QWidget *parent)
    : Page(QStringLiteral("Daybook"), std::move(close), parent), m_context(context), m_pages(pages),
      m(new Parts{.dialogs = std::move(dialogs),
                  .today = context.clock().now().date(),
                  .type = std::move(initialType),
                  .customRange = std::move(initialRange)})
{
    setObjectName(QStringLiteral("transactionsScreen"));
    m->model = new DaybookRowsModel(this);
    buildTitleActions();
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(buildFilters(content));
    buildList(content);
    layout->addWidget(m->body, 1);
    setContent(content);
    // The page hands its focus on to the search: the focus a child takes before the page is put in the window
    // is cleared when it is reparented.
    setFocusProxy(m->search);

    // Settings change how rows are drawn, not which rows are read, so the model takes the new look
    // without a restart.
    const auto look = [this] {
        m->model->setLook(m_context.settings(), DaybookDisplayOptions::fromSettings(m_context.settings()));
    };
    look();
    m_context.onSettingsChanged(this, look);
    setLoader([this] { restart(); });
    // Until the first rows arrive the list counts as empty.
    showContent();
    restart();
}

// The body of a destructor runs before the members are destroyed, so the child widgets go while m
// still exists. Left to QObject they would go after it, and the event filter and the connected
// handlers read m.
TransactionsScreen::~TransactionsScreen()
{
    deleteChildrenFirst(this);
}

const std::optional<QString> &TransactionsScreen::type() const
{
    return m->type;
}

const QString &TransactionsScreen::period() const
{
    return m->period;
}

DaybookRowsModel &TransactionsScreen::model()
{
    return *m->model;
}

QListView *TransactionsScreen::list() const
{
    return m->list;
}

void TransactionsScreen::buildTitleActions()
{
    TitleBar *bar = titleBar();
    auto *configure = new QToolButton(bar);
    configure->setObjectName(QStringLiteral("configureButton"));
    configure->setToolTip(QStringLiteral("Configure"));
    configure->setAutoRaise(true);
    setGlyphIcon(configure, Glyph::tune, 22, QPalette::ButtonText);
    connect(configure, &QToolButton::clicked, this, [this] { openConfigure(); });
    bar->addTrailing(configure);
    auto *periodButton = new QToolButton(bar);
    periodButton->setObjectName(QStringLiteral("periodButton"));
    periodButton->setToolTip(QStringLiteral("Period"));
    periodButton->setAutoRaise(true);
    periodButton->setPopupMode(QToolButton::InstantPopup);
    periodButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setGlyphIcon(periodButton, Glyph::calendar, 22, QPalette::ButtonText);
    m->periodMenu = new QMenu(periodButton);
    m->periodMenu->setObjectName(QStringLiteral("periodMenu"));
    for (const QString &key : daybookPeriodKeys()) {
        QAction *a = m->periodMenu->addAction(daybookPeriodEntry(key));
        a->setObjectName(QStringLiteral("period_") + key);
        connect(a, &QAction::triggered, this, [this, key] { selectPeriod(key); });
    }
    periodButton->setMenu(m->periodMenu);
    bar->addTrailing(periodButton);
    m->newButton = newButton(QString(), QStringLiteral("newVoucherButton"), Glyph::add, bar);
    // Connected once while the type keeps changing, so the form is looked up at the click.
    // refreshChrome() hides the button for a type without a form.
    connect(m->newButton, &QPushButton::clicked, this, [this] {
        if (!m->type)
            return;
        if (const std::optional<Route> form = VoucherActionsMenu::editFormFor(*m->type))
            m_pages.open(*form);
    });
    bar->addTrailing(m->newButton);
}

QWidget *TransactionsScreen::buildFilters(QWidget *content)
{
    auto *filters = new QWidget(content);
    auto *column = new QVBoxLayout(filters);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(8);
    m->search = listSearchField(QStringLiteral("Search narration, voucher number or party"), filters);
    m->search->setClearButtonEnabled(true);
    // Typing that leaves the folded text unchanged starts no new read and keeps the scroll
    // position.
    connect(m->search, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString folded = foldSearchText(text);
        if (folded == m->query)
            return;
        m->query = folded;
        restart();
    });
    // Enter in the search moves to the first row, as on the other list pages.
    connect(m->search, &QLineEdit::returnPressed, this, [this] {
        if (m->model->rowCount() > 0) {
            m->list->setCurrentIndex(m->model->index(0));
            m->list->setFocus();
        }
    });
    column->addWidget(m->search);

    m->chipRow = new QWidget(filters);
    auto *chipLayout = new QHBoxLayout(m->chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(2);
    m->chip = new QPushButton(m->chipRow);
    m->chip->setObjectName(QStringLiteral("periodChip"));
    m->chip->setAutoDefault(false);
    connect(m->chip, &QPushButton::clicked, this, [this] { clickChip(); });
    chipLayout->addWidget(m->chip);
    m->chipClose = new QToolButton(m->chipRow);
    m->chipClose->setObjectName(QStringLiteral("periodChipDelete"));
    m->chipClose->setToolTip(QStringLiteral("Remove"));
    m->chipClose->setAutoRaise(true);
    setGlyphIcon(m->chipClose, Glyph::close, 16, QPalette::ButtonText);
    connect(m->chipClose, &QToolButton::clicked, this, [this] { clearChip(); });
    chipLayout->addWidget(m->chipClose);
    chipLayout->addStretch();
    column->addWidget(m->chipRow);

    // The type chips wrap over as many rows as the window's width needs: every type stays in sight and a click
    // away, also in a narrow window.
    auto *typeRow = new QWidget(filters);
    typeRow->setObjectName(QStringLiteral("typeChips"));
    auto *types = new FlowLayout(typeRow, 6, 6);
    types->setContentsMargins(0, 0, 0, 0);
    m->typeChips = new QButtonGroup(this);
    m->typeChips->setExclusive(true);
    // The empty key stands for All and is turned into "no type" on a click. The key is also stored
    // on the chip, where refreshChrome() compares it with the current type.
    QStringList keys{QString()};
    keys << daybookTypes();
    for (const QString &key : keys) {
        const QString title = key.isEmpty() ? QStringLiteral("All") : VoucherTypeDefaults::titleFor(key);
        auto *chip = new SegmentButton(title, typeRow);
        chip->setObjectName(QStringLiteral("typeChip_") + (key.isEmpty() ? QStringLiteral("all") : key));
        chip->setAutoDefault(false);
        chip->setProperty("typeKey", key);
        m->typeChips->addButton(chip);
        types->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, key] {
            setType(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        });
    }
    column->addWidget(typeRow);
    return filters;
}

void TransactionsScreen::buildList(QWidget *content)
{
    m->body = new QStackedWidget(content);
    m->list = paintedRowList(QStringLiteral("daybookList"), m->model, m->body);
    m->list->setItemDelegate(new DaybookRowDelegate(m->list));
    m->list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m->list->setMouseTracking(true);
    // A click opens the row or, on its menu button, the row menu; Enter opens the current row.
    m->list->viewport()->installEventFilter(this);
    m->list->installEventFilter(this);
    connect(m->list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeMove(); });
    // The range can change without the value changing, for instance when the window is made
    // taller, and the rows may then no longer reach far enough below the view.
    connect(m->list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeMove(); });
    m->body->addWidget(m->list);
    m->empty = listNote(QStringLiteral("emptyText"), QStringLiteral("No transactions"), m->body);
    m->empty->setWordWrap(true);
    m->body->addWidget(m->empty);
    m->body->setCurrentWidget(m->empty);

    m->rowMenu = new QMenu(this);
    m->rowMenu->setObjectName(QStringLiteral("daybookRowMenu"));
}

// No value means no date limit, and filter() then leaves both dates unset.
std::optional<DateRange> TransactionsScreen::range() const
{
    if (m->customRange)
        return m->customRange;
    return daybookPeriodRange(m->period, m->today, m->fyStart);
}

// A custom range is shown by its first day alone. The empty text returned for "all" makes
// refreshChrome() hide the whole chip row.
QString TransactionsScreen::chipText() const
{
    if (m->customRange)
        return dmy(m->customRange->from);
    if (m->period != QLatin1String("all"))
        return daybookPeriodLabel(m->period, m->fyStart);
    return {};
}

// Empty while the list is showing, even though the label keeps its last text.
QString TransactionsScreen::emptyText() const
{
    return m->body->currentWidget() == m->empty ? m->empty->text() : QString();
}

DaybookFilter TransactionsScreen::filter() const
{
    DaybookFilter f;
    f.type = m->type;
    if (const std::optional<DateRange> r = range()) {
        f.from = r->from;
        f.to = r->to;
    }
    f.search = m->query;
    return f;
}

// Run after each change of search, type or period. The title bar and chips are updated first, then
// the window goes back to the newest 100 rows.
void TransactionsScreen::restart()
{
    refreshChrome();
    m->moving = true; // no window move while the scroll goes back to the top
    m->start.reset();
    m->limit = kPageRows;
    m->list->verticalScrollBar()->setValue(0);
    watchWindow();
}

// Replaces the running watch with one for the current filter, start and limit. The old one is
// cancelled first, so rows for an earlier filter do not land in the model. Callers change start
// and limit before calling this.
void TransactionsScreen::watchWindow()
{
    m->watch.cancel();
    m->moving = true;
    m->watch = watchDaybookWindow(
        m_context.database(), this, filter(), m->start, m->limit,
        [this](const DaybookWindow &window) {
            m->searchedTo = window.searchedTo;
            rowsArrived(window.rows);
        },
        [this](std::exception_ptr error) { readFailed(error); });
}

// The watch is stopped and the flag cleared, so that a failed read does not leave maybeMove()
// blocked.
void TransactionsScreen::readFailed(std::exception_ptr error)
{
    m->watch.cancel();
    m->moving = false;
    loadFailed(error);
}

void TransactionsScreen::rowsArrived(const std::vector<DaybookRow> &rows)
{
    // Standing at the top of the newest rows, the list stays there, so new vouchers show as they come. Scrolled
    // away, the row at the top of the view keeps its place, wherever it now sits in the window. Either way the
    // current row stays on its voucher.
    const auto &before = m->model->rows();
    // With a start key set, scroll position 0 is the top of the window but not of the books, so
    // both conditions are needed.
    const bool atTop = !m->start && m->list->verticalScrollBar()->value() == 0;
    std::optional<int64_t> anchorId;
    int anchorOffset = 0;
    // A point just inside the view's top left corner finds the first visible row. Its voucher id
    // is noted along with its offset, because row numbers mean nothing once the window has
    // shifted. This has to happen before setRows() replaces the rows.
    const QModelIndex top = m->list->indexAt(QPoint(4, 1));
    if (!atTop && top.isValid() && static_cast<size_t>(top.row()) < before.size()) {
        anchorId = before[static_cast<size_t>(top.row())].voucher.id;
        anchorOffset = m->list->visualRect(top).top();
    }
    const QModelIndex chosen = m->list->currentIndex();
    std::optional<int64_t> chosenId;
    if (chosen.isValid() && static_cast<size_t>(chosen.row()) < before.size())
        chosenId = before[static_cast<size_t>(chosen.row())].voucher.id;
    m->model->setRows(rows);
    // Fewer rows than asked for means the books are exhausted: 73 rows for a limit of 100 is the
    // end. Exactly 100 is not, and the next read with a limit of 200 settles it. A search that
    // stopped early proves nothing about older rows, so it does not count as the end.
    m->atEnd = static_cast<int>(rows.size()) < m->limit && !m->searchedTo;
    m->loaded = true;
    const auto rowOf = [&rows](int64_t id) -> std::optional<int> {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].voucher.id == id)
                return static_cast<int>(i);
        return std::nullopt;
    };
    // The view lays out its items lazily. Doing it now gives the scroll bar its new range, without
    // which the setValue() calls below could be clamped to the old one.
    m->list->doItemsLayout();
    // The current row is set before the scroll position, because making a row current can itself
    // scroll the view to it.
    if (chosenId)
        if (const std::optional<int> row = rowOf(*chosenId))
            m->list->setCurrentIndex(m->model->index(*row));
    if (atTop) {
        m->list->verticalScrollBar()->setValue(0);
    } else if (anchorId) {
        // Counts on rows of equal height. With rows 60 high and a scroll value of 12030, row 200
        // is on top at offset -30. If the window then drops its first 100 rows, that voucher is
        // row 100 and the value becomes 100 * 60 + 30 = 6030, so the view looks the same. A
        // voucher that is no longer in the window leaves the scroll bar as it is.
        if (const std::optional<int> row = rowOf(*anchorId))
            m->list->verticalScrollBar()->setValue(*row * m->list->sizeHintForRow(0) - anchorOffset);
    }
    // A search too short for the index stopped before it filled the window: the window takes its most at once,
    // and when that still finds too few rows to move on, the screen says how far the search looked.
    if (m->searchedTo && rows.size() < static_cast<size_t>(m->limit) && m->limit < kWindowRows) {
        // Raising the limit to its most also ends the repetition, since the condition needs a
        // smaller limit. The flag stays set until the second answer arrives.
        m->limit = kWindowRows;
        watchWindow();
        return;
    }
    if (m->searchedTo && rows.size() <= static_cast<size_t>(kPageRows) && m->searchTold != m->query) {
        m->searchTold = m->query;
        showMessage(this, QStringLiteral("Searched back to %1. Type three characters or more to search every "
                                         "transaction.")
                              .arg(dmy(QDateTime::fromSecsSinceEpoch(m->searchedTo->dateSeconds))));
    }
    if (rows.empty()) {
        // The message quotes the text as typed, not the folded query.
        m->empty->setText(m->query.isEmpty()
                              ? QStringLiteral("No transactions")
                              : QStringLiteral("No transactions match \"") + m->search->text() + QLatin1Char('"'));
        m->body->setCurrentWidget(m->empty);
    } else {
        m->body->setCurrentWidget(m->list);
    }
    showContent();
    // Cleared only after the layout and scrolling are finished. The call that follows then checks
    // whether the rows reach far enough: a short list in a tall view has nothing to scroll, so no
    // scroll signal would ask for the next page.
    m->moving = false;
    maybeMove();
}

// Called on scrolling, on a changed scroll range and after new rows. It acts once the view is
// within its own height of either end of the window, so more rows are usually there before the
// user reaches the edge. The lower end is looked at first, and one call makes at most one move.
void TransactionsScreen::maybeMove()
{
    if (m->moving || !m->loaded)
        return;
    QScrollBar *bar = m->list->verticalScrollBar();
    const int margin = m->list->viewport()->height();
    const auto &rows = m->model->rows();
    if (!m->atEnd && bar->value() >= bar->maximum() - margin) {
        if (m->limit + kPageRows <= kWindowRows) {
            m->limit += kPageRows;
        } else if (rows.size() > static_cast<size_t>(kPageRows)) {
            // The window is full, so it slides: it now starts at the row with index 100, which
            // drops the 100 newest rows and makes room for 100 older ones. The test above makes
            // sure that this row exists.
            m->start = rows[kPageRows].key();
            m->limit = kWindowRows;
        } else {
            // Reached when a search stopped early with 100 rows or fewer in a full-sized window.
            // Asking again would give the same answer, so the window stays.
            return;
        }
        watchWindow();
        return;
    }
    // Only a window that has slid down has a start key. Going back up needs the key one page above
    // it, which is read first. When that read gives no key, the window begins at the top again.
    if (m->start && bar->value() <= margin) {
        m->moving = true;
        onResult(
            daybookKeyAbove(m_context.database(), filter(), *m->start, kPageRows), this,
            [this](const std::optional<DaybookKey> &key) {
                m->start = key;
                m->limit = kWindowRows;
                watchWindow();
            },
            [this](std::exception_ptr error) { readFailed(error); });
    }
}

// Brings the period chip, the New button and the type chips in line with the state in Parts. It
// reads no vouchers.
void TransactionsScreen::refreshChrome()
{
    const QString chip = chipText();
    m->chipRow->setVisible(!chip.isEmpty());
    m->chip->setText(chip);
    m->chip->setIcon(m->customRange ? glyphIcon(Glyph::calendar, palette().color(QPalette::ButtonText), 16) : QIcon());
    const bool hasForm = m->type && VoucherActionsMenu::editFormFor(*m->type);
    m->newButton->setVisible(hasForm);
    if (hasForm)
        m->newButton->setText(QStringLiteral("New ") + VoucherTypeDefaults::titleFor(*m->type));
    for (QAbstractButton *b : m->typeChips->buttons()) {
        const QString key = b->property("typeKey").toString();
        const bool chosen = m->type ? key == *m->type : key.isEmpty();
        b->setChecked(chosen);
        // The chosen chip is drawn filled, as the other chosen-one-of-several buttons are.
        if (b->property("filled").toBool() != chosen) {
            // A style sheet rule that depends on a property is not applied again when the property
            // changes, so the chip is unpolished and polished. Chips whose state stays the same
            // skip that work.
            b->setProperty("filled", chosen);
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
    }
}

// For "fy" the year is asked first and nothing is stored until it is known, so a dismissed
// question leaves the period as it was. The guarded pointer covers a screen that is closed while
// the question is open.
void TransactionsScreen::selectPeriod(const QString &key)
{
    if (key == QLatin1String("fy")) {
        QPointer<TransactionsScreen> self(this);
        const std::optional<int> year = m->dialogs.pickYear(this, m->today);
        if (!self || !year)
            return;
        m->period = key;
        m->fyStart = year;
        m->customRange.reset();
    } else {
        m->period = key;
        m->customRange.reset();
    }
    restart();
}

void TransactionsScreen::setType(const std::optional<QString> &type)
{
    // A click on the chosen chip reads nothing again, but the chips are still set back to match
    // the type.
    if (type == m->type) {
        refreshChrome();
        return;
    }
    m->type = type;
    restart();
}

void TransactionsScreen::clearChip()
{
    // A custom range goes first. The period beneath it is still "all", because picking a period
    // would have removed the range, so the list then shows all dates.
    if (m->customRange) {
        m->customRange.reset();
    } else {
        m->period = QStringLiteral("all");
        m->fyStart.reset();
    }
    restart();
}

// Only a financial year has something to choose again; for other periods and for a custom range
// the click does nothing.
void TransactionsScreen::clickChip()
{
    if (!m->customRange && m->period == QLatin1String("fy"))
        selectPeriod(QStringLiteral("fy"));
}

void TransactionsScreen::openConfigure()
{
    showDaybookDisplaySettingsSheet(this, m_context.database());
}

// Does nothing for a row out of range, such as the -1 of an invalid index, or for a voucher that
// has no page to open.
void TransactionsScreen::openRow(int row)
{
    const auto &rows = m->model->rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const Voucher &v = rows[static_cast<size_t>(row)].voucher;
    if (const std::optional<Route> target = openVoucherFor(v.id, v.type))
        m_pages.open(*target);
}

QStringList TransactionsScreen::rowActions(int row) const
{
    const auto &rows = m->model->rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const Voucher &v = rows[static_cast<size_t>(row)].voucher;
    return daybookRowActions(v.type, v.status == QLatin1String("cancelled"));
}

void TransactionsScreen::chooseAction(int row, const QString &action)
{
    // This also guards the index below, since rowActions() returns an empty list for a row out of
    // range.
    if (!rowActions(row).contains(action))
        return;
    // A copy: the watch may redraw the rows while a question waits.
    const Voucher v = m->model->rows()[static_cast<size_t>(row)].voucher;
    act(v, action);
}

void TransactionsScreen::act(const Voucher &v, const QString &action)
{
    if (action == QLatin1String("edit"))
        voucheractions::edit(this, m_context, m_pages, v);
    else if (action == QLatin1String("cancel"))
        voucheractions::cancel(this, m_context, m->dialogs.voucher, v, [] {});
    else if (action == QLatin1String("history"))
        m_pages.open(route::EditHistory{v.id});
    else if (action == QLatin1String("delete"))
        confirmDelete(v);
}

// The row must be valid, as rows() is indexed without a check; eventFilter() passes one it has
// just found under the mouse. A single menu is reused, and clear() deletes the old entries
// together with their connections.
void TransactionsScreen::showRowMenu(int row, const QPoint &globalPos)
{
    m->rowMenu->clear();
    // The entries hold the voucher they were shown for: the watch may redraw the rows while the menu is open.
    const Voucher v = m->model->rows()[static_cast<size_t>(row)].voucher;
    for (const QString &action : rowActions(row)) {
        QAction *a = m->rowMenu->addAction(_actionText(action));
        a->setObjectName(QStringLiteral("action_") + action);
        connect(a, &QAction::triggered, this, [this, v, action] { act(v, action); });
    }
    m->rowMenu->popup(globalPos);
}

// The right is checked before the question, so a user without it is not asked to confirm something
// that would be refused. Success needs no step of its own: the watch brings the rows without the
// voucher.
void TransactionsScreen::confirmDelete(const Voucher &v)
{
    if (!m_context.currentUser().can(auth::Permission::deleteVoucher)) {
        showMessage(this, QStringLiteral("Only the owner can delete transactions"), 4000);
        return;
    }
    // The screen may be closed while the question waits, so it is checked before any member is
    // used again.
    QPointer<TransactionsScreen> self(this);
    const bool yes = m->dialogs.confirmDelete(
        window(), _numbered(QStringLiteral("Delete"), v),
        QStringLiteral("This removes the transaction and its effect on balances and stock. This cannot be undone."));
    if (!self || !yes)
        return;
    onResult(
        deleteVoucher(m_context.database(), AttachmentStore(m_context.company(), m_context.clock()), v.id), this, [] {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}

// Keys arrive at the list and mouse events at its viewport, which is why both are watched. The
// viewport's coordinates are also those of indexAt() and visualRect(), so the menu button can be
// tested directly. Returning true keeps a handled event from the list; other buttons and clicks
// beside the rows pass through.
bool TransactionsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m->list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(m->list->currentIndex().row());
            return true;
        }
    }
    if (watched == m->list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m->list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            const QRect rect = m->list->visualRect(index);
            if (DaybookRowDelegate::menuRect(rect).contains(mouse->position().toPoint()))
                showRowMenu(index.row(), mouse->globalPosition().toPoint());
            else
                openRow(index.row());
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}
