/*
 * Shows the item master as a list that can be searched and filtered by group, and starts the
 * actions on a row: edit, ledger, delete and stock by size and colour. Four watches hand their
 * values to ItemListModel; they, the search text and the group chips all go through
 * scheduleApply(), which queues a single applyNow(). That step updates the chips, filters the
 * model and picks the page to show while keeping the current item. Left clicks on rows are caught
 * in eventFilter() and passed to runAction(), while keyboard activation edits directly. Other
 * screens are opened only through the callbacks in `actions`.
 */
#include "features/items/item_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "data/database/items/item_group_queries.h"
#include "data/database/items/item_queries.h"
#include "data/database/items/item_variant_queries.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/common/group_chips.h"
#include "services/auth/current_user.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

struct ItemListScreen::Parts
{
    Actions actions;
    sql::WatchHandle itemsWatch{};
    sql::WatchHandle summaryWatch{};
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle mapWatch{};
    // True from the moment applyNow() is queued until it starts.
    bool applyPending = false;
    // The chosen filter: none shows all items. An empty id is a choice of its own, which
    // rebuildChips() keeps although no group has it.
    std::optional<QString> group{};
    // The groups the chips were last built from, compared with the model's to skip needless
    // rebuilding.
    std::vector<ItemGroup> chipGroups{};
    // Tells the first pass apart, when an empty group list would otherwise equal the still empty
    // `chipGroups`.
    bool chipsBuilt = false;
    ItemListModel *model{};
    QLineEdit *search{};
    GroupChips *chipScroll{};
    QStackedWidget *body{};
    QLabel *empty{};
    QListView *list{};
};

// Base classes are initialised before members, so `actions.close` is copied for the page before
// `actions` is moved into `m`.
ItemListScreen::ItemListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : ItemMasterPage(QStringLiteral("Items"), actions.close, context, parent),
      m(new Parts{.actions = std::move(actions)})
{
    setObjectName(QStringLiteral("itemListScreen"));
    buildTitleActions();
    setContent(buildContent());
    // Called by hand once the model exists, to give it the current rights; it cannot come before
    // buildContent(), which makes the model.
    rightsChanged();
    watchWith([this] { watch(); }, [this] { stopWatching(); });
}

ItemListScreen::~ItemListScreen()
{
    // The watch callbacks use the model and the widgets, so they are ended before those are
    // deleted, and the children go while `m` is still there.
    stopWatching();
    deleteChildrenFirst(this);
}

// "Groups" and "Units" lead on; "Add Item" for a user who may manage items.
void ItemListScreen::buildTitleActions()
{
    TitleBar *bar = titleBar();
    const auto tool = [bar](Glyph glyph, const QString &name, const QString &tip) {
        auto *b = new QPushButton(tip, bar);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setProperty("flat", true);
        setGlyphIcon(b, glyph, 18, QPalette::Highlight);
        bar->addTrailing(b);
        return b;
    };
    connect(tool(Glyph::folder, QStringLiteral("groupsButton"), QStringLiteral("Groups")), &QPushButton::clicked, this,
            [this] {
                // Callbacks may be left empty, and calling an empty std::function throws, so each
                // is tested before use.
                if (m->actions.openGroups)
                    m->actions.openGroups();
            });
    connect(tool(Glyph::tag, QStringLiteral("unitsButton"), QStringLiteral("Units")), &QPushButton::clicked, this,
            [this] {
                if (m->actions.openUnits)
                    m->actions.openUnits();
            });
    connect(addButton(QStringLiteral("Add Item"), QStringLiteral("addItemButton"), QString()), &QPushButton::clicked,
            this, [this] {
                // No id asks the form for a new item; _edit() passes one.
                if (mayChange() && m->actions.openForm)
                    m->actions.openForm(std::nullopt);
            });
}

// The search, the group chips, the read-only note, then the rows or the sentence in their place.
QWidget *ItemListScreen::buildContent()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QWidget(content);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 12, 16, 4);
    topColumn->setSpacing(8);
    m->search = listSearchField(QStringLiteral("Search items"), top);
    m->search->setClearButtonEnabled(true);
    topColumn->addWidget(m->search);
    connect(m->search, &QLineEdit::textChanged, this, [this] { scheduleApply(); });
    // Down or Enter from the search goes into the list.
    m->search->installEventFilter(this);

    m->chipScroll = new GroupChips({0, 0, 0, 0}, 6, top);
    m->chipScroll->onChoose([this](const std::optional<QString> &group) { chooseGroup(group); });
    // Hidden until rebuildChips() sees at least one group.
    m->chipScroll->hide();
    topColumn->addWidget(m->chipScroll);
    topColumn->addWidget(readOnlyNote(top));
    layout->addWidget(top);

    m->body = new QStackedWidget(content);
    m->empty = listNote(QStringLiteral("emptyText"), QString(), m->body);
    m->empty->setWordWrap(true);
    m->body->addWidget(m->empty);
    m->model = new ItemListModel(this);
    m->list = paintedRowList(QStringLiteral("itemList"), m->model, m->body);
    m->list->setItemDelegate(new ItemRowDelegate(m->list));
    m->list->setMouseTracking(true);
    // Mouse events of a scrolling view go to its viewport, not to the view itself, so the filter
    // has to sit there.
    m->list->viewport()->installEventFilter(this);
    m->body->addWidget(m->list);
    layout->addWidget(m->body, 1);
    // The index is turned into the item's id at once, since a row number can mean another item
    // after the next apply.
    connect(m->list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            _edit(index.data(ItemListModel::idRole).toLongLong());
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m->list);
    // Delete acts only while the list itself has the focus, so in the search field the key still
    // erases text.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m->list->currentIndex().isValid())
            _delete(m->list->currentIndex().data(ItemListModel::idRole).toLongLong());
    });
    return content;
}

// The names first: they read only the items table, so they arrive while the summary still runs. Any read that
// fails ends them all and says why, with Retry.
void ItemListScreen::watch()
{
    // One handler serves all four reads.
    const auto failed = readFailed();
    // Results that arrive together (the names, the summary, the groups and the map after one save) show once.
    const auto into = [this](auto set) {
        // `set` is a pointer to one of the model's setters. The value goes into the model now, and
        // the queued applyNow() brings it to the screen.
        return [this, set](const auto &value) {
            std::invoke(set, m->model, value);
            scheduleApply();
        };
    };
    m->itemsWatch = watchStockSummaryItems(database(), this, into(&ItemListModel::setItems), failed);
    m->summaryWatch = watchStockSummary(database(), this, into(&ItemListModel::setSummary), failed);
    m->groupsWatch = watchItemGroups(database(), this, into(&ItemListModel::setGroups), failed);
    m->mapWatch = watchItemGroupMap(database(), this, into(&ItemListModel::setGroupMap), failed);
}

void ItemListScreen::stopWatching()
{
    for (sql::WatchHandle *w : {&m->itemsWatch, &m->summaryWatch, &m->groupsWatch, &m->mapWatch})
        w->cancel();
}

void ItemListScreen::rightsChanged()
{
    // The flag changes how rows look, not which rows there are, so the list is told to repaint
    // them instead of being rebuilt.
    m->model->setEditable(allowed());
    // With no rows, the last index would be row -1, hence the test.
    if (m->model->rowCount() > 0)
        emit m->model->dataChanged(m->model->index(0), m->model->index(m->model->rowCount() - 1));
}

// Results that arrive together (the names, the summary, the groups and the map after one save) are shown once.
void ItemListScreen::scheduleApply()
{
    // If four results and two keystrokes come before control returns to the event loop, the first
    // queues applyNow() and the other five stop here.
    if (m->applyPending)
        return;
    m->applyPending = true;
    // Queued on this object, so a call still waiting when the screen is destroyed is dropped.
    QMetaObject::invokeMethod(this, &ItemListScreen::applyNow, Qt::QueuedConnection);
}

void ItemListScreen::applyNow()
{
    // Cleared first, so a change made during this pass can queue another one.
    m->applyPending = false;
    // Has to come before setFilter(), because it may drop a chosen group that no longer exists.
    rebuildChips();
    // The current item is remembered by id, as filtering and new data move rows; 0 stands for no
    // current item.
    const int64_t current =
        m->list->currentIndex().isValid() ? m->list->currentIndex().data(ItemListModel::idRole).toLongLong() : 0;
    m->model->setFilter(m->search->text(), m->group);
    m->model->apply();
    // Without this, the list would claim "No items yet" while the items are still being read.
    if (!m->model->hasItems())
        return;
    showFirstContent(m->search);
    // Two kinds of empty: no item at all, or items that the search and group leave out.
    if (!m->model->anyItem()) {
        m->empty->setText(QStringLiteral("No items yet"));
        m->body->setCurrentWidget(m->empty);
    } else if (m->model->rowCount() == 0) {
        m->empty->setText(QStringLiteral("No item matches this filter"));
        m->body->setCurrentWidget(m->empty);
    } else {
        m->body->setCurrentWidget(m->list);
        // Follows the item to its new place: if it was in row 5 and is now in row 2, row 2 becomes
        // current. If the filter removed it, `row` is -1 and the first row is taken only when the
        // view has no valid current index.
        const int row = current ? m->model->rowOf(current) : -1;
        if (row >= 0 && m->list->currentIndex().row() != row)
            m->list->setCurrentIndex(m->model->index(row));
        else if (!m->list->currentIndex().isValid())
            m->list->setCurrentIndex(m->model->index(0));
    }
    // Sent after each pass that has items to judge by, also when a sentence stands in place of the
    // list.
    emit shown();
}

// Runs in each applyNow() but returns early while the groups are the same, so typing in the search
// does not rebuild the chips.
void ItemListScreen::rebuildChips()
{
    const std::vector<ItemGroup> &groups = m->model->groups();
    if (m->chipsBuilt && groups == m->chipGroups)
        return;
    m->chipsBuilt = true;
    m->chipGroups = groups;
    m->chipScroll->setVisible(!groups.empty());
    if (groups.empty()) {
        m->chipScroll->clear();
        // With the chips hidden the user could not undo a group filter, so it is dropped along
        // with them.
        m->group.reset();
        return;
    }
    // A chosen group that is gone falls back to "All".
    if (m->group && !m->group->isEmpty() &&
        std::none_of(groups.begin(), groups.end(), [&](const ItemGroup &g) { return g.id == *m->group; }))
        m->group.reset();
    // Done after the fallback above, so the chip marked as chosen agrees with the filter in use.
    m->chipScroll->setGroups(groups, m->group);
    m->chipScroll->fitHeight();
}

void ItemListScreen::chooseGroup(const std::optional<QString> &group)
{
    m->group = group;
    scheduleApply();
}

// Handles left clicks on rows and the keys that lead from the search into the list. Returning true
// ends the event here; anything else goes on to the base class.
bool ItemListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m->list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m->list->indexAt(mouse->position().toPoint());
        // A click below the last row or with another button is left to the view.
        if (index.isValid() && mouse->button() == Qt::LeftButton) {
            const auto action =
                ItemRowDelegate::actionAt(m->list->visualRect(index), mouse->position().toPoint(), index);
            // The clicked row becomes current before its action runs, so applyNow() can find the
            // same item again afterwards.
            m->list->setCurrentIndex(index);
            // A click that hits none of the row's buttons counts as edit.
            runAction(index, action == ItemRowDelegate::noAction ? ItemRowDelegate::editAction : action);
            return true;
        }
    }
    if (watched == m->search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // With no rows to go to, the focus stays in the search field.
        if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) && m->model->rowCount() > 0) {
            m->list->setFocus();
            if (!m->list->currentIndex().isValid())
                m->list->setCurrentIndex(m->model->index(0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ItemListScreen::runAction(const QModelIndex &index, ItemRowDelegate::Action action)
{
    // The id is read before the action starts, because the action may change the model and make
    // the index stale.
    const int64_t id = index.data(ItemListModel::idRole).toLongLong();
    switch (action) {
    case ItemRowDelegate::breakdownAction:
        _showVariantBreakdown(id);
        break;
    case ItemRowDelegate::ledgerAction:
        if (m->actions.openLedger)
            m->actions.openLedger(id);
        break;
    case ItemRowDelegate::deleteAction:
        _delete(id);
        break;
    default:
        _edit(id);
        break;
    }
}

// Asks for no right: a user who may not manage items can still open the form, which is then
// read-only.
void ItemListScreen::_edit(int64_t itemId)
{
    if (m->actions.openForm)
        m->actions.openForm(itemId);
}

void ItemListScreen::_delete(int64_t itemId)
{
    if (!mayChange())
        return;
    // The item may have left the model since the row was drawn; then there is nothing to ask
    // about.
    const StockSummaryRow *row = m->model->item(itemId);
    if (!row)
        return;
    // Copied, because `row` points into the model and the name is needed again after the
    // confirmation and when the result arrives.
    const QString name = row->name;
    if (!confirm(this, QStringLiteral("Delete ") + name + QStringLiteral("?"),
                 QStringLiteral("The item is removed from the list. Bills that already use it are never touched — if "
                                "there are any, the deletion is refused."),
                 QStringLiteral("Delete"), true))
        return;
    onResult(
        deleteItem(database(), itemId), this,
        [this, name](const std::optional<QString> &refusal) {
            // A refusal is an ordinary result carrying its reason, not an error; no value means
            // the item was deleted.
            if (refusal)
                showMessage(this, *refusal, 6000);
            else
                showMessage(this, name + QStringLiteral(" deleted"), MessageBar::kShortMs);
        },
        [this](std::exception_ptr error) {
            // A recipe, production run or job-work challan still names it: the database keeps it.
            showMessage(this,
                        isStillReferenced(error)
                            ? QStringLiteral("This item is used by a recipe, a production run or a job-work challan, "
                                             "so it cannot be deleted.")
                            : errorText(FailedAction::remove, error),
                        6000);
        });
}

// Reads the colours, sizes and variants first, then the stock of each variant, and opens the
// dialog only when both are in. If either read fails, a message is shown and no dialog opens.
void ItemListScreen::_showVariantBreakdown(int64_t itemId)
{
    const StockSummaryRow *row = m->model->item(itemId);
    if (!row)
        return;
    // Copied, as the model may replace its rows before the two reads return.
    const QString name = row->name, unit = row->unit;
    AppDatabase &db = database();
    const auto failed = [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); };
    onResult(
        itemVariantLists(db, itemId), this,
        [this, &db, itemId, name, unit, failed](const ItemVariantLists &lists) {
            // `lists` is captured by value, because the reference is only good during the outer
            // callback.
            onResult(
                itemVariantStockMap(db, itemId), this,
                [this, lists, name, unit](const VariantStockMap &stock) {
                    QStringList colours, sizes;
                    for (const ItemColour &c : lists.colours)
                        colours << c.name;
                    for (const ItemSize &s : lists.sizes)
                        sizes << s.name;
                    // Noted before the blank entry is added below, after which `sizes` is no
                    // longer empty.
                    const bool noSizes = sizes.isEmpty();
                    // A blank name stands in for a missing dimension so the table keeps at least
                    // one row and column: sizes S, M, L without colours give one row with three
                    // columns.
                    if (colours.isEmpty())
                        colours << QString();
                    if (noSizes)
                        sizes << QString();
                    // A blank name matches only variants that have no value there: ("Red", "")
                    // finds the variant with colour Red and no size. A combination without a
                    // variant, or a variant without a stock entry, gives 0.
                    const auto stockOf = [&](const QString &colour, const QString &size) {
                        for (const ItemVariant &v : lists.variants) {
                            const bool colourMatch = colour.isEmpty() ? !v.color : (v.color && *v.color == colour);
                            const bool sizeMatch = size.isEmpty() ? !v.size : (v.size && *v.size == size);
                            if (colourMatch && sizeMatch) {
                                const auto found = stock.find(v.id);
                                return found == stock.end() ? 0.0 : found->second;
                            }
                        }
                        return 0.0;
                    };
                    auto *dialog = new QDialog(this);
                    dialog->setObjectName(QStringLiteral("variantBreakdownDialog"));
                    dialog->setAttribute(Qt::WA_DeleteOnClose);
                    dialog->setWindowTitle(name + QStringLiteral(" — stock by size & colour"));
                    auto *column = new QVBoxLayout(dialog);
                    column->setContentsMargins(20, 18, 20, 14);
                    auto *title = wrappedLabel(dialog->windowTitle(), dialog, "heading");
                    column->addWidget(title);
                    auto *table = new QTableWidget(int(colours.size()), int(sizes.size()), dialog);
                    table->setObjectName(QStringLiteral("variantStockTable"));
                    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
                    table->horizontalHeader()->setDefaultSectionSize(64);
                    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                    QFont bold = table->font();
                    bold.setWeight(QFont::DemiBold);
                    for (int c = 0; c < sizes.size(); ++c) {
                        // Without sizes the only column is headed by the item's unit.
                        auto *head = new QTableWidgetItem(noSizes ? unit : sizes[c]);
                        head->setFont(bold);
                        table->setHorizontalHeaderItem(c, head);
                    }
                    for (int r = 0; r < colours.size(); ++r) {
                        auto *head = new QTableWidgetItem(colours[r]);
                        table->setVerticalHeaderItem(r, head);
                        for (int c = 0; c < sizes.size(); ++c) {
                            auto *cell = new QTableWidgetItem(qty(stockOf(colours[r], sizes[c])));
                            cell->setTextAlignment(Qt::AlignCenter);
                            table->setItem(r, c, cell);
                        }
                    }
                    // Grows with the table up to a limit, using the same 64 per column as the
                    // header: 3 sizes ask for 100 + 192 = 292, while 8 would need 612 and are held
                    // to 560. In height, 5 colours ask for 190 and 11 are held to 360.
                    table->setMinimumSize(qMin(560, 100 + 64 * int(sizes.size())),
                                          qMin(360, 40 + 30 * int(colours.size())));
                    column->addWidget(table, 1);
                    auto *buttons = new QHBoxLayout;
                    buttons->addStretch();
                    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
                    close->setObjectName(QStringLiteral("closeButton"));
                    close->setDefault(true);
                    buttons->addWidget(close);
                    column->addLayout(buttons);
                    // Closing also deletes the dialog, through the attribute set above.
                    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
                    dialog->open();
                },
                failed);
        },
        failed);
}

// The model belongs to the screen and is deleted with it, so callers must not keep the pointer
// longer.
ItemListModel *ItemListScreen::model() const
{
    return m->model;
}
QListView *ItemListScreen::list() const
{
    return m->list;
}
