/*
 * Lists the stock of the book's items either as a flat list, optionally narrowed to one group, or
 * as a tree of groups with their items below. Three database watches deliver the stock rows, the
 * groups and the item-to-group map separately; the answers are kept in Parts, and each one leads
 * to a rebuild of the view on screen. The rows sit in one immutable shared vector, and the model's
 * filter and the tree's buckets hold only positions in it, so both have to be worked out again
 * whenever that vector is replaced. Stacked widgets choose between the views and the notes that
 * stand in for them when there is nothing to list.
 */
#include "features/reports/stock_tab.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "data/database/items/item_group_queries.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/painted_rows.h"
#include "features/common/group_chips.h"
#include "features/common/report_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the group id on a tree heading. It must differ from the other roles set on the same
// heading, or one value would overwrite the other.
constexpr int kHeadingKeyRole = Qt::UserRole + 200;

// An item without a minimum is never low, and reaching the minimum already counts: with a minimum
// of 5, a stock of 5 is low and 5.5 is not.
bool _isLow(const StockSummaryRow &r)
{
    return r.minStock && r.stock <= *r.minStock;
}

QString _quantity(double value, const QString &unit)
{
    return qty(value) + QLatin1Char(' ') + unit;
}

} // namespace

// ---- flat list model

void StockRowModel::setRows(std::shared_ptr<const std::vector<StockSummaryRow>> rows,
                            std::optional<std::vector<size_t>> shown)
{
    // Rows and filter change inside one reset, so the view never pairs new positions with old
    // rows. The rows pointer must not be null, because rowAt reads through it unchecked.
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = std::move(shown);
    endResetModel();
}

int StockRowModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, which has no children.
    return parent.isValid() ? 0 : int(m_shown ? m_shown->size() : m_rows->size());
}

const StockSummaryRow &StockRowModel::rowAt(int row) const
{
    // With a filter the view's row is first looked up in the shown positions: for shown {2, 5},
    // row 1 is the stock row at position 5. The row is not range-checked here; data() does that
    // before calling.
    return (*m_rows)[m_shown ? (*m_shown)[size_t(row)] : size_t(row)];
}

QVariant StockRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StockSummaryRow &r = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return r.name;
    case reportrows::subtitleRole:
        return _isLow(r) ? QStringLiteral("Below ") + _quantity(*r.minStock, r.unit) : QString();
    case reportrows::subtitleColorRole:
        return _isLow(r) ? currentStatusColors().lowStock : QColor();
    case reportrows::trailingRole:
        return _quantity(r.stock, r.unit);
    case reportrows::trailingColorRole:
        // Low wins over negative: a stock of -2 with a minimum of 5 gets the low colour, and the
        // negative colour is left to items that are not low.
        if (_isLow(r))
            return currentStatusColors().lowStock;
        return r.stock < 0 ? currentStatusColors().negative : QColor();
    case reportrows::idRole:
    case rowKeyRole:
        return QVariant::fromValue<qlonglong>(r.id);
    case Qt::AccessibleTextRole:
        return r.name + QStringLiteral(", ") + _quantity(r.stock, r.unit);
    default:
        return {};
    }
}

// ---- tab

struct StockTab::Parts
{
    AppDatabase &db;
    Actions actions;
    // Starts as an empty vector, not null, because the groups or the map may arrive before the
    // stock and their rebuild already reads it.
    std::shared_ptr<const std::vector<StockSummaryRow>> rows = std::make_shared<const std::vector<StockSummaryRow>>();
    std::vector<ItemGroup> groups{};
    // Item id to group id; an item without an entry has no group.
    QHash<int64_t, QString> groupOf{};
    // The group id the flat list is narrowed to; unset shows all items.
    std::optional<QString> filter{};
    bool byGroup = false;
    bool loaded = false;
    // The positions fit only the rows they were built from, so rebuildTree must run before they
    // are read against a new vector.
    QHash<QString, std::vector<size_t>> buckets{}; // group id → rows, for the grouped view
    sql::WatchHandle stockWatch{};
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle mapWatch{};
    QStackedWidget *stack{};
    QLabel *noItems{};
    QWidget *content{};
    QCheckBox *switchBox{};
    GroupChips *chipScroll{};
    QStackedWidget *views{};
    QStackedWidget *flat{};
    QListView *list{};
    QLabel *emptyGroup{};
    StockRowModel *model{};
    QStackedWidget *grouped{};
    QTreeWidget *tree{};
    QLabel *noGroups{};
};

StockTab::StockTab(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(Embedded{}, parent), m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("stockTab"));
    m->stack = new QStackedWidget(this);
    setContent(m->stack);
    // "No items" until the first figures, as an empty book shows at once.
    showContent();
    // A stacked widget shows the first page added to it, so this note has to go in before the
    // content.
    m->noItems = listNote(QStringLiteral("noItemsText"), QStringLiteral("No items"), m->stack);
    m->stack->addWidget(m->noItems);

    m->content = new QWidget(m->stack);
    auto *column = new QVBoxLayout(m->content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(16, 0, 16, 0);
    auto *switchLabel = new QLabel(QStringLiteral("By group"), m->content);
    m->switchBox = new QCheckBox(m->content);
    m->switchBox->setObjectName(QStringLiteral("byGroupSwitch"));
    m->switchBox->setAccessibleName(QStringLiteral("By group"));
    switchLabel->setBuddy(m->switchBox);
    switchRow->addWidget(switchLabel);
    switchRow->addStretch();
    switchRow->addWidget(m->switchBox);
    column->addLayout(switchRow);
    connect(m->switchBox, &QCheckBox::toggled, this, &StockTab::setByGroup);

    const ColorScheme &scheme = currentColorScheme();
    m->chipScroll = new GroupChips({16, 4, 16, 4}, 8, m->content);
    m->chipScroll->row()->setStyleSheet(
        QStringLiteral("QPushButton[chip=\"true\"] { border: 1px solid %1; border-radius: 14px; "
                       "padding: 4px 12px; background: transparent; } "
                       "QPushButton[chip=\"true\"]:checked { background: %2; color: %3; "
                       "border-color: %2; }")
            .arg(scheme.outline.name(), scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    m->chipScroll->setFixedHeight(m->chipScroll->row()->sizeHint().height() + 28);
    m->chipScroll->onChoose([this](const std::optional<QString> &value) { setFilter(value); });
    column->addWidget(m->chipScroll);

    m->views = new QStackedWidget(m->content);
    column->addWidget(m->views, 1);

    m->flat = new QStackedWidget(m->views);
    m->model = new StockRowModel(this);
    m->list = paintedRowList(QStringLiteral("stockList"), m->model, m->flat);
    m->list->setItemDelegate(new ReportRowDelegate(m->list));
    // Low items carry a subtitle and others do not, so one row's height cannot stand for all.
    m->list->setUniformItemSizes(false);
    // Lays the rows out 200 at a time between events, so a long list does not freeze the window.
    m->list->setLayoutMode(QListView::Batched);
    m->list->setBatchSize(200);
    m->flat->addWidget(m->list);
    m->emptyGroup = listNote(QStringLiteral("emptyGroupText"), QStringLiteral("No items in this group"), m->flat);
    m->flat->addWidget(m->emptyGroup);
    m->views->addWidget(m->flat);

    m->grouped = new QStackedWidget(m->views);
    m->tree = new QTreeWidget(m->grouped);
    m->tree->setObjectName(QStringLiteral("groupTree"));
    m->tree->setHeaderHidden(true);
    m->tree->setColumnCount(1);
    m->tree->setFrameShape(QFrame::NoFrame);
    m->tree->setItemDelegate(new ReportRowDelegate(m->tree));
    m->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->grouped->addWidget(m->tree);
    m->noGroups = listNote(QStringLiteral("noGroupsText"), QStringLiteral("No groups added yet"), m->grouped);
    m->grouped->addWidget(m->noGroups);
    m->views->addWidget(m->grouped);
    m->stack->addWidget(m->content);

    // Serves both the list and the tree. Group headings carry no item id, so a click on one opens
    // nothing.
    const auto openItem = [this](const QModelIndex &index) {
        const QVariant id = index.data(reportrows::idRole);
        if (id.isValid() && m->actions.openItemLedger)
            m->actions.openItemLedger(id.toLongLong());
    };
    connect(m->list, &QListView::activated, this, openItem);
    connect(m->list, &QListView::clicked, this, openItem);
    connect(m->tree, &QTreeWidget::activated, this, openItem);
    connect(m->tree, &QTreeWidget::clicked, this, openItem);
    // Items are added to a heading only when it is first opened, which keeps rebuilding the tree
    // cheap for large books.
    connect(m->tree, &QTreeWidget::itemExpanded, this, &StockTab::fillGroup);

    m->chipScroll->setGroups(m->groups, m->filter);
    setLoader([this] { watch(); });
    watch();
}

// Starts all three watches, replacing the handles of an earlier run. Their answers may come in any
// order, so each setter stores its part and rebuilds from whatever is there. A failure also emits
// refreshed, so a listener waiting for the outcome hears of it.
void StockTab::watch()
{
    const auto failed = [this](std::exception_ptr error) {
        loadFailed(error);
        emit refreshed();
    };
    m->stockWatch = watchStockSummary(
        m->db, this, [this](const std::vector<StockSummaryRow> &rows) { setStockRows(rows); }, failed);
    m->groupsWatch = watchItemGroups(
        m->db, this, [this](const std::vector<ItemGroup> &groups) { setGroups(groups); }, failed);
    m->mapWatch = watchItemGroupMap(
        m->db, this, [this](const ItemIdMap &map) { setGroupMap(map); }, failed);
}

StockTab::~StockTab()
{
    // A destructor's body runs while the members still exist, whereas QWidget would delete the
    // children only after they are gone. The slots connected to those children read m, so the
    // children have to go here.
    deleteChildrenFirst(this);
}

QString StockTab::groupOf(int64_t itemId) const
{
    // Gives an empty string for an item without a group, the same key rebuildTree uses for its "No
    // group" heading.
    return m->groupOf.value(itemId);
}

void StockTab::setStockRows(std::vector<StockSummaryRow> rows)
{
    // A new vector is made instead of changing the old one, since the model still shares the old
    // one until its next setRows.
    m->rows = std::make_shared<const std::vector<StockSummaryRow>>(std::move(rows));
    // New figures after a save keep the list (or the groups) where they were scrolled to.
    const bool again = m->loaded;
    m->loaded = true;
    showContent();
    if (again)
        rebuildInPlace();
    else
        rebuild();
}

// Keeps the scroll position of whichever view is in use. While the "No items" note is up there is
// no position to keep, so it rebuilds plainly.
void StockTab::rebuildInPlace()
{
    if (m->stack->currentWidget() == m->content)
        keepingPlace(m->byGroup ? static_cast<QAbstractItemView *>(m->tree) : m->list, [this] { rebuild(); });
    else
        rebuild();
}

void StockTab::setGroups(std::vector<ItemGroup> groups)
{
    m->groups = std::move(groups);
    m->chipScroll->setGroups(m->groups, m->filter);
    rebuildInPlace();
}

void StockTab::setGroupMap(const ItemIdMap &map)
{
    // The map is taken over whole, so an item that has left its group loses its entry.
    m->groupOf.clear();
    m->groupOf.reserve(qsizetype(map.size()));
    for (const auto &[itemId, groupId] : map.entries())
        m->groupOf.insert(itemId, groupId);
    rebuildInPlace();
}

void StockTab::setFilter(const std::optional<QString> &filter)
{
    if (filter == m->filter)
        return;
    // Stored before the chip is checked, so a call coming back with the same value ends at the
    // comparison above.
    m->filter = filter;
    m->chipScroll->check(m->filter);
    rebuildList();
}

void StockTab::setByGroup(bool on)
{
    if (on == m->byGroup)
        return;
    m->byGroup = on;
    // Keeps the switch in step when the view is changed from code. The toggle calls this method
    // again, which returns at once because byGroup is already set.
    if (m->switchBox->isChecked() != on)
        m->switchBox->setChecked(on);
    rebuild();
}

// Rebuilds only the view in use; the other one stays outdated until setByGroup switches to it and
// rebuilds. Both ways out emit refreshed.
void StockTab::rebuild()
{
    if (m->rows->empty()) {
        m->stack->setCurrentWidget(m->noItems);
        emit refreshed();
        return;
    }
    m->stack->setCurrentWidget(m->content);
    // The chips narrow only the flat list, so they are hidden in the grouped view and when there
    // are no groups to choose from.
    m->chipScroll->setVisible(!m->byGroup && !m->groups.empty());
    if (m->byGroup) {
        rebuildTree();
        m->views->setCurrentWidget(m->grouped);
    } else {
        rebuildList();
        m->views->setCurrentWidget(m->flat);
    }
    emit refreshed();
}

void StockTab::rebuildList()
{
    // Stays unset without a filter, and the model then reads the rows directly. For items in
    // groups A, B, A and the filter A it becomes {0, 2}.
    std::optional<std::vector<size_t>> shown;
    if (m->filter) {
        shown.emplace();
        for (size_t i = 0; i < m->rows->size(); ++i) {
            if (groupOf((*m->rows)[i].id) == *m->filter)
                shown->push_back(i);
        }
    }
    // Has to be read before shown is moved into the model below.
    const bool empty = shown ? shown->empty() : m->rows->empty();
    m->flat->setCurrentWidget(empty ? static_cast<QWidget *>(m->emptyGroup) : m->list);
    m->model->setRows(m->rows, std::move(shown));
}

void StockTab::rebuildTree()
{
    // Clearing the tree loses which headings were open, so their group ids are noted first and the
    // same groups are opened again at the end.
    QSet<QString> expanded;
    for (int i = 0; i < m->tree->topLevelItemCount(); ++i) {
        if (m->tree->topLevelItem(i)->isExpanded())
            expanded.insert(m->tree->topLevelItem(i)->data(0, kHeadingKeyRole).toString());
    }
    m->tree->clear();
    m->buckets.clear();
    for (size_t i = 0; i < m->rows->size(); ++i)
        m->buckets[groupOf((*m->rows)[i].id)].push_back(i);

    std::vector<std::pair<QString, QString>> headings;
    for (const ItemGroup &g : m->groups)
        headings.emplace_back(g.id, g.name);
    // Comes after the real groups, and only if some item has no group.
    if (m->buckets.contains(QString()))
        headings.emplace_back(QString(), QStringLiteral("No group"));
    if (headings.empty()) {
        m->grouped->setCurrentWidget(m->noGroups);
        return;
    }
    m->grouped->setCurrentWidget(m->tree);
    QSet<QString> shownKeys;
    for (const auto &[key, title] : headings) {
        const auto bucket = m->buckets.constFind(key);
        // A group without items gets no heading, and a group id that occurs twice is shown once.
        if (bucket == m->buckets.constEnd() || shownKeys.contains(key))
            continue;
        shownKeys.insert(key);
        const std::vector<size_t> &members = *bucket;
        // A total makes sense only in one unit: 3 pcs and 4 pcs give "7 pcs", while 3 pcs and 2 kg
        // leave the heading without a total. A bucket exists only once a position has been put in
        // it, so front() has an element.
        bool oneUnit = true;
        double total = 0;
        for (size_t i : members) {
            oneUnit = oneUnit && (*m->rows)[i].unit == (*m->rows)[members.front()].unit;
            total += (*m->rows)[i].stock;
        }
        auto *heading = new QTreeWidgetItem(m->tree);
        heading->setText(0, title);
        heading->setData(0, kHeadingKeyRole, key);
        // The prefix keeps a heading's row key apart from the plain numeric keys of the items in
        // the same tree.
        heading->setData(0, rowKeyRole, QStringLiteral("group:") + key);
        heading->setData(0, reportrows::subtitleRole, QStringLiteral("%1 item(s)").arg(members.size()));
        if (oneUnit)
            heading->setData(0, reportrows::trailingRole, _quantity(total, (*m->rows)[members.front()].unit));
        // The heading has no children until it is opened; without this policy it would show no
        // arrow to open it with.
        heading->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (expanded.contains(key)) {
            // Filled before it is expanded, so the itemExpanded signal that follows finds children
            // and adds nothing.
            fillGroup(heading);
            heading->setExpanded(true);
        }
    }
}

void StockTab::fillGroup(QTreeWidgetItem *heading)
{
    // Only a top-level heading that is still empty is filled, so closing and reopening a group
    // does not add its items twice.
    if (!heading || heading->parent() || heading->childCount() > 0)
        return;
    const auto bucket = m->buckets.constFind(heading->data(0, kHeadingKeyRole).toString());
    if (bucket == m->buckets.constEnd())
        return;
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(bucket->size()));
    for (size_t i : *bucket) {
        const StockSummaryRow &r = (*m->rows)[i];
        auto *child = new QTreeWidgetItem;
        child->setText(0, r.name);
        child->setToolTip(0, r.name);
        child->setData(0, reportrows::trailingRole, _quantity(r.stock, r.unit));
        child->setData(0, reportrows::idRole, QVariant::fromValue<qlonglong>(r.id));
        child->setData(0, rowKeyRole, QVariant::fromValue<qlonglong>(r.id));
        children << child;
    }
    // Added in one call, so the tree takes in a large group as a single insertion instead of one
    // per item.
    heading->addChildren(children);
}

const std::optional<QString> &StockTab::filter() const { return m->filter; }
bool StockTab::byGroup() const { return m->byGroup; }
StockRowModel *StockTab::model() const { return m->model; }
QListView *StockTab::list() const { return m->list; }
QTreeWidget *StockTab::groupTree() const { return m->tree; }
// True from the first stock rows on and never reset; the groups and the map may still be on their
// way.
bool StockTab::isLoaded() const { return m->loaded; }
