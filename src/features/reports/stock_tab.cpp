#include "features/reports/stock_tab.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "data/database/item_group_queries.h"
#include "features/common/labels.h"
#include "features/items/group_chips.h"
#include "features/reports/report_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHeadingKeyRole = Qt::UserRole + 200;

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
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = std::move(shown);
    endResetModel();
}

int StockRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown ? m_shown->size() : m_rows->size());
}

const StockSummaryRow &StockRowModel::rowAt(int row) const
{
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
        if (_isLow(r))
            return currentStatusColors().lowStock;
        return r.stock < 0 ? currentStatusColors().negative : QColor();
    case reportrows::idRole:
        return QVariant::fromValue<qlonglong>(r.id);
    case Qt::AccessibleTextRole:
        return r.name + QStringLiteral(", ") + _quantity(r.stock, r.unit);
    default:
        return {};
    }
}

// ---- tab

StockTab::StockTab(AppDatabase &db, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("stockTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_noItems = plainLabel(QStringLiteral("noItemsText"), m_stack, "secondary");
    m_noItems->setAlignment(Qt::AlignCenter);
    m_noItems->setText(QStringLiteral("No items"));
    m_stack->addWidget(m_noItems);

    m_content = new QWidget(m_stack);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(16, 0, 16, 0);
    auto *switchLabel = new QLabel(QStringLiteral("By group"), m_content);
    m_switch = new QCheckBox(m_content);
    m_switch->setObjectName(QStringLiteral("byGroupSwitch"));
    m_switch->setAccessibleName(QStringLiteral("By group"));
    switchLabel->setBuddy(m_switch);
    switchRow->addWidget(switchLabel);
    switchRow->addStretch();
    switchRow->addWidget(m_switch);
    column->addLayout(switchRow);
    connect(m_switch, &QCheckBox::toggled, this, &StockTab::setByGroup);

    const ColorScheme &scheme = currentColorScheme();
    m_chipScroll = new GroupChips({16, 4, 16, 4}, 8, m_content);
    m_chipScroll->row()->setStyleSheet(QStringLiteral("QPushButton[chip=\"true\"] { border: 1px solid %1; border-radius: 14px; "
                                            "padding: 4px 12px; background: transparent; } "
                                            "QPushButton[chip=\"true\"]:checked { background: %2; color: %3; "
                                            "border-color: %2; }")
                                 .arg(scheme.outline.name(), scheme.primaryContainer.name(),
                                      scheme.onPrimaryContainer.name()));
    m_chipScroll->setFixedHeight(m_chipScroll->row()->sizeHint().height() + 28);
    m_chipScroll->onChoose([this](const std::optional<QString> &value) { setFilter(value); });
    column->addWidget(m_chipScroll);

    m_views = new QStackedWidget(m_content);
    column->addWidget(m_views, 1);

    m_flat = new QStackedWidget(m_views);
    m_model = new StockRowModel(this);
    m_list = paintedRowList(QStringLiteral("stockList"), m_model, m_flat);
    m_list->setItemDelegate(new ReportRowDelegate(m_list));
    m_list->setUniformItemSizes(false);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    m_flat->addWidget(m_list);
    m_emptyGroup = plainLabel(QStringLiteral("emptyGroupText"), m_flat, "secondary");
    m_emptyGroup->setAlignment(Qt::AlignCenter);
    m_emptyGroup->setText(QStringLiteral("No items in this group"));
    m_flat->addWidget(m_emptyGroup);
    m_views->addWidget(m_flat);

    m_grouped = new QStackedWidget(m_views);
    m_tree = new QTreeWidget(m_grouped);
    m_tree->setObjectName(QStringLiteral("groupTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setItemDelegate(new ReportRowDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grouped->addWidget(m_tree);
    m_noGroups = plainLabel(QStringLiteral("noGroupsText"), m_grouped, "secondary");
    m_noGroups->setAlignment(Qt::AlignCenter);
    m_noGroups->setText(QStringLiteral("No groups added yet"));
    m_grouped->addWidget(m_noGroups);
    m_views->addWidget(m_grouped);
    m_stack->addWidget(m_content);

    const auto openItem = [this](const QModelIndex &index) {
        const QVariant id = index.data(reportrows::idRole);
        if (id.isValid() && m_actions.openItemLedger)
            m_actions.openItemLedger(id.toLongLong());
    };
    connect(m_list, &QListView::activated, this, openItem);
    connect(m_list, &QListView::clicked, this, openItem);
    connect(m_tree, &QTreeWidget::activated, this, openItem);
    connect(m_tree, &QTreeWidget::clicked, this, openItem);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &StockTab::fillGroup);

    m_stockWatch = watchStockSummary(m_db, this, [this](const std::vector<StockSummaryRow> &rows) { setStockRows(rows); });
    m_groupsWatch = watchItemGroups(m_db, this, [this](const std::vector<ItemGroup> &groups) { setGroups(groups); });
    m_mapWatch = watchItemGroupMap(m_db, this, [this](const ItemIdMap &map) { setGroupMap(map); });
    m_chipScroll->setGroups(m_groups, m_filter);
}

QString StockTab::groupOf(int64_t itemId) const
{
    return m_groupOf.value(itemId);
}

void StockTab::setStockRows(std::vector<StockSummaryRow> rows)
{
    m_rows = std::make_shared<const std::vector<StockSummaryRow>>(std::move(rows));
    m_loaded = true;
    rebuild();
}

void StockTab::setGroups(std::vector<ItemGroup> groups)
{
    m_groups = std::move(groups);
    m_chipScroll->setGroups(m_groups, m_filter);
    rebuild();
}

void StockTab::setGroupMap(const ItemIdMap &map)
{
    m_groupOf.clear();
    m_groupOf.reserve(qsizetype(map.size()));
    for (const auto &[itemId, groupId] : map.entries())
        m_groupOf.insert(itemId, groupId);
    rebuild();
}

void StockTab::setFilter(const std::optional<QString> &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_chipScroll->check(m_filter);
    rebuildList();
}

void StockTab::setByGroup(bool on)
{
    if (on == m_byGroup)
        return;
    m_byGroup = on;
    if (m_switch->isChecked() != on)
        m_switch->setChecked(on);
    rebuild();
}

void StockTab::rebuild()
{
    if (m_rows->empty()) {
        m_stack->setCurrentWidget(m_noItems);
        emit refreshed();
        return;
    }
    m_stack->setCurrentWidget(m_content);
    m_chipScroll->setVisible(!m_byGroup && !m_groups.empty());
    if (m_byGroup) {
        rebuildTree();
        m_views->setCurrentWidget(m_grouped);
    } else {
        rebuildList();
        m_views->setCurrentWidget(m_flat);
    }
    emit refreshed();
}

void StockTab::rebuildList()
{
    std::optional<std::vector<size_t>> shown;
    if (m_filter) {
        shown.emplace();
        for (size_t i = 0; i < m_rows->size(); ++i) {
            if (groupOf((*m_rows)[i].id) == *m_filter)
                shown->push_back(i);
        }
    }
    const bool empty = shown ? shown->empty() : m_rows->empty();
    m_flat->setCurrentWidget(empty ? static_cast<QWidget *>(m_emptyGroup) : m_list);
    m_model->setRows(m_rows, std::move(shown));
}

void StockTab::rebuildTree()
{
    QSet<QString> expanded;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->isExpanded())
            expanded.insert(m_tree->topLevelItem(i)->data(0, kHeadingKeyRole).toString());
    }
    m_tree->clear();
    m_buckets.clear();
    for (size_t i = 0; i < m_rows->size(); ++i)
        m_buckets[groupOf((*m_rows)[i].id)].push_back(i);

    std::vector<std::pair<QString, QString>> headings;
    for (const ItemGroup &g : m_groups)
        headings.emplace_back(g.id, g.name);
    if (m_buckets.contains(QString()))
        headings.emplace_back(QString(), QStringLiteral("No group"));
    if (headings.empty()) {
        m_grouped->setCurrentWidget(m_noGroups);
        return;
    }
    m_grouped->setCurrentWidget(m_tree);
    QSet<QString> shownKeys;
    for (const auto &[key, title] : headings) {
        const auto bucket = m_buckets.constFind(key);
        if (bucket == m_buckets.constEnd() || shownKeys.contains(key))
            continue;
        shownKeys.insert(key);
        const std::vector<size_t> &members = *bucket;
        bool oneUnit = true;
        double total = 0;
        for (size_t i : members) {
            oneUnit = oneUnit && (*m_rows)[i].unit == (*m_rows)[members.front()].unit;
            total += (*m_rows)[i].stock;
        }
        auto *heading = new QTreeWidgetItem(m_tree);
        heading->setText(0, title);
        heading->setData(0, kHeadingKeyRole, key);
        heading->setData(0, reportrows::subtitleRole, QStringLiteral("%1 item(s)").arg(members.size()));
        if (oneUnit)
            heading->setData(0, reportrows::trailingRole, _quantity(total, (*m_rows)[members.front()].unit));
        heading->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (expanded.contains(key)) {
            fillGroup(heading);
            heading->setExpanded(true);
        }
    }
}

void StockTab::fillGroup(QTreeWidgetItem *heading)
{
    if (!heading || heading->parent() || heading->childCount() > 0)
        return;
    const auto bucket = m_buckets.constFind(heading->data(0, kHeadingKeyRole).toString());
    if (bucket == m_buckets.constEnd())
        return;
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(bucket->size()));
    for (size_t i : *bucket) {
        const StockSummaryRow &r = (*m_rows)[i];
        auto *child = new QTreeWidgetItem;
        child->setText(0, r.name);
        child->setToolTip(0, r.name);
        child->setData(0, reportrows::trailingRole, _quantity(r.stock, r.unit));
        child->setData(0, reportrows::idRole, QVariant::fromValue<qlonglong>(r.id));
        children << child;
    }
    heading->addChildren(children);
}
