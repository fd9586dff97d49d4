#include "features/items/item_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/app_database.h"
#include "data/database/item_group_queries.h"
#include "data/database/item_queries.h"
#include "data/database/item_variant_queries.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/when_done.h"
#include "features/items/group_chips.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kButton = 30;     // one row button
constexpr int kButtonGap = 2;
constexpr int kMark = 22;       // the low-stock mark

// The buttons of a row from the right edge inwards.
QList<ItemRowDelegate::Action> _actions(const QModelIndex &index)
{
    QList<ItemRowDelegate::Action> actions;
    if (index.data(ItemListModel::editableRole).toBool())
        actions << ItemRowDelegate::deleteAction;
    actions << ItemRowDelegate::editAction << ItemRowDelegate::ledgerAction;
    if (index.data(ItemListModel::hasVariantsRole).toBool())
        actions << ItemRowDelegate::breakdownAction;
    return actions;
}

} // namespace

// ---- model

void ItemListModel::setItems(std::vector<StockSummaryRow> rows)
{
    m_rows = std::move(rows);
    m_hasItems = true;
}

void ItemListModel::setSummary(const std::vector<StockSummaryRow> &rows)
{
    m_rows = rows;
    m_stock.clear();
    m_stock.reserve(qsizetype(rows.size()));
    for (const StockSummaryRow &row : rows)
        m_stock.insert(row.id, row.stock);
    m_hasItems = true;
    m_stockKnown = true;
}

void ItemListModel::setGroups(std::vector<ItemGroup> groups)
{
    m_groups = std::move(groups);
    m_groupNames.clear();
    for (const ItemGroup &g : m_groups)
        if (!m_groupNames.contains(g.id))
            m_groupNames.insert(g.id, g.name);
}

void ItemListModel::setGroupMap(const ItemIdMap &map)
{
    m_groupOf.clear();
    m_groupOf.reserve(qsizetype(map.size()));
    for (const auto &[item, group] : map.entries())
        m_groupOf.insert(item, group);
}

void ItemListModel::setFilter(const QString &search, const std::optional<QString> &group)
{
    m_search = search.trimmed().toLower();
    m_group = group;
}

void ItemListModel::setEditable(bool editable)
{
    m_editable = editable;
}

const StockSummaryRow *ItemListModel::item(int64_t id) const
{
    for (const StockSummaryRow &row : m_rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

int ItemListModel::rowOf(int64_t id) const
{
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].id == id)
            return int(i);
    return -1;
}

void ItemListModel::apply()
{
    std::vector<Display> shown;
    shown.reserve(m_rows.size());
    for (StockSummaryRow row : m_rows) {
        if (!m_search.isEmpty() && !row.name.toLower().contains(m_search))
            continue;
        const QString group = m_groupOf.value(row.id);
        if (m_group && group != *m_group)
            continue;
        Display d;
        d.id = row.id;
        d.name = row.name;
        d.hasVariants = row.hasVariants;
        const auto stock = m_stock.constFind(row.id);
        if (stock != m_stock.constEnd()) {
            row.stock = *stock;
            d.subtitle = QStringLiteral("Stock: ") + qty(row.stock) + QLatin1Char(' ') + row.unit;
            d.low = isLowStock(row);
        } else {
            d.subtitle = QStringLiteral("Stock: …");
        }
        if (const auto name = m_groupNames.constFind(group); !group.isEmpty() && name != m_groupNames.constEnd())
            d.subtitle += QStringLiteral(" · ") + *name;
        shown.push_back(std::move(d));
    }
    if (shown == m_shown)
        return;
    bool sameItems = shown.size() == m_shown.size();
    for (size_t i = 0; sameItems && i < shown.size(); ++i)
        sameItems = shown[i].id == m_shown[i].id;
    if (!sameItems) {
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == m_shown[i])
            continue;
        m_shown[i] = std::move(shown[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Display &d = m_shown[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return d.name;
    case Qt::AccessibleTextRole:
        return d.name + QStringLiteral(", ") + d.subtitle;
    case idRole:
        return QVariant::fromValue<qlonglong>(d.id);
    case subtitleRole:
        return d.subtitle;
    case lowStockRole:
        return d.low;
    case hasVariantsRole:
        return d.hasVariants;
    case editableRole:
        return m_editable;
    default:
        return {};
    }
}

// ---- delegate

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    return {240, fm.height() * 2 + 20};
}

QRect ItemRowDelegate::actionRect(const QRect &rowRect, const QModelIndex &index, Action action)
{
    int right = rowRect.right() - 8;
    for (Action a : _actions(index)) {
        const QRect r(right - kButton + 1, rowRect.center().y() - kButton / 2, kButton, kButton);
        if (a == action)
            return r;
        right -= kButton + kButtonGap;
    }
    return {};
}

ItemRowDelegate::Action ItemRowDelegate::actionAt(const QRect &rowRect, const QPoint &pos, const QModelIndex &index)
{
    for (Action a : _actions(index))
        if (actionRect(rowRect, index, a).contains(pos))
            return a;
    return noAction;
}

QString ItemRowDelegate::actionText(Action action)
{
    switch (action) {
    case breakdownAction:
        return QStringLiteral("Stock by size & colour");
    case ledgerAction:
        return QStringLiteral("Stock ledger");
    case editAction:
        return QStringLiteral("Edit");
    case deleteAction:
        return QStringLiteral("Delete");
    default:
        return {};
    }
}

bool ItemRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Action action = actionAt(option.rect, event->pos(), index);
        if (action != noAction) {
            QToolTip::showText(event->globalPos(), actionText(action), view);
            return true;
        }
        const QList<Action> actions = _actions(index);
        const QRect mark = actionRect(option.rect, index, actions.last());
        const QRect markRect(mark.left() - kMark - 6, option.rect.center().y() - kMark / 2, kMark, kMark);
        if (index.data(ItemListModel::lowStockRole).toBool() && markRect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Low stock"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void ItemRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const auto [selected, text, secondary] = paintBackground(painter, option, index);
    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.9);
    const QFontMetrics fm(base);
    const QRect r = option.rect.adjusted(14, 6, -8, -6);

    painter->save();
    // The buttons, right to left, then the low-stock mark before them.
    const QList<Action> actions = _actions(index);
    int left = option.rect.right();
    for (Action a : actions) {
        const QRect button = actionRect(option.rect, index, a);
        Glyph glyph = Glyph::rename;
        QColor colour = selected ? text : pal.color(QPalette::Highlight);
        switch (a) {
        case breakdownAction:
            glyph = Glyph::tune;
            break;
        case ledgerAction:
            glyph = Glyph::book;
            break;
        case deleteAction:
            glyph = Glyph::remove;
            colour = secondary;
            break;
        default:
            break;
        }
        glyphIcon(glyph, colour, 20).paint(painter, button.adjusted(5, 5, -5, -5));
        left = button.left();
    }
    if (index.data(ItemListModel::lowStockRole).toBool()) {
        const QRect mark(left - kMark - 6, option.rect.center().y() - kMark / 2, kMark, kMark);
        glyphIcon(Glyph::warning, currentColorScheme().onBanner, kMark).paint(painter, mark);
        left = mark.left();
    }
    const int textWidth = left - r.left() - 12;
    painter->setFont(base);
    painter->setPen(text);
    painter->drawText(QRect(r.left(), r.top(), textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(QRect(r.left(), r.top() + fm.height() + 3, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(index.data(ItemListModel::subtitleRole).toString(), Qt::ElideRight,
                                                     textWidth));
    paintDivider(painter, option);
    painter->restore();
}

// ---- screen

struct ItemListScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    Actions actions;
    sql::WatchHandle itemsWatch{};
    sql::WatchHandle summaryWatch{};
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle mapWatch{};
    bool applyPending = false;
    std::optional<QString> group{};
    std::vector<ItemGroup> chipGroups{};
    bool chipsBuilt = false;
    ItemListModel *model{};
    QPushButton *addButton{};
    QLineEdit *search{};
    GroupChips *chipScroll{};
    QLabel *readOnlyNote{};
    QStackedWidget *body{};
    QWidget *loadingPage{};
    QLabel *empty{};
    QListView *list{};
};

ItemListScreen::ItemListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent),
      m(new Parts{.db = context.database(), .user = context.currentUser(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("itemListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(QStringLiteral("Items"), this);
    if (m->actions.close)
        bar->addBackButton([this] { m->actions.close(); });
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
                if (m->actions.openGroups)
                    m->actions.openGroups();
            });
    connect(tool(Glyph::tag, QStringLiteral("unitsButton"), QStringLiteral("Units")), &QPushButton::clicked, this,
            [this] {
                if (m->actions.openUnits)
                    m->actions.openUnits();
            });
    m->addButton = new QPushButton(QStringLiteral("Add Item"), bar);
    m->addButton->setObjectName(QStringLiteral("addItemButton"));
    m->addButton->setProperty("filled", true);
    setGlyphIcon(m->addButton, Glyph::add, 18, QPalette::HighlightedText);
    bar->addTrailing(m->addButton);
    layout->addWidget(bar);
    connect(m->addButton, &QPushButton::clicked, this, [this] {
        if (!allowed()) {
            showMessage(this, manageItemsRefusal());
            return;
        }
        if (m->actions.openForm)
            m->actions.openForm(std::nullopt);
    });

    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 12, 16, 4);
    topColumn->setSpacing(8);
    m->search = new QLineEdit(top);
    m->search->setObjectName(QStringLiteral("searchField"));
    m->search->setPlaceholderText(QStringLiteral("Search items"));
    m->search->setClearButtonEnabled(true);
    m->search->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 18),
                         QLineEdit::LeadingPosition);
    topColumn->addWidget(m->search);
    connect(m->search, &QLineEdit::textChanged, this, [this] { scheduleApply(); });

    m->chipScroll = new GroupChips({0, 0, 0, 0}, 6, top);
    m->chipScroll->onChoose([this](const std::optional<QString> &group) { chooseGroup(group); });
    m->chipScroll->hide();
    topColumn->addWidget(m->chipScroll);

    m->readOnlyNote = wrappedLabel(manageItemsRefusal() + QLatin1Char('.'), top, "secondary");
    m->readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    topColumn->addWidget(m->readOnlyNote);
    layout->addWidget(top);

    m->body = new QStackedWidget(this);
    m->loadingPage = makeLoadingPage(m->body);
    m->body->addWidget(m->loadingPage);
    m->empty = wrappedLabel(QString(), m->body, "secondary");
    m->empty->setObjectName(QStringLiteral("emptyText"));
    m->empty->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->empty);
    m->model = new ItemListModel(this);
    m->list = paintedRowList(QStringLiteral("itemList"), m->model, m->body);
    m->list->setItemDelegate(new ItemRowDelegate(m->list));
    m->list->setMouseTracking(true);
    m->list->viewport()->installEventFilter(this);
    m->body->addWidget(m->list);
    layout->addWidget(m->body, 1);

    connect(m->list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            _edit(index.data(ItemListModel::idRole).toLongLong());
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m->list);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m->list->currentIndex().isValid())
            _delete(m->list->currentIndex().data(ItemListModel::idRole).toLongLong());
    });
    // Down from the search goes into the list.
    m->search->installEventFilter(this);

    connect(&m->user, &auth::CurrentUser::changed, this, &ItemListScreen::applyRights);
    applyRights();
    m->body->setCurrentWidget(m->loadingPage);

    // The names first: they read only the items table, so they arrive while the summary still runs.
    m->itemsWatch = watchStockSummaryItems(m->db, this, [this](const std::vector<StockSummaryRow> &rows) {
        m->model->setItems(rows);
        scheduleApply();
    });
    m->summaryWatch = watchStockSummary(m->db, this, [this](const std::vector<StockSummaryRow> &rows) {
        m->model->setSummary(rows);
        scheduleApply();
    });
    m->groupsWatch = watchItemGroups(m->db, this, [this](const std::vector<ItemGroup> &groups) {
        m->model->setGroups(groups);
        scheduleApply();
    });
    m->mapWatch = watchItemGroupMap(m->db, this, [this](const ItemIdMap &map) {
        m->model->setGroupMap(map);
        scheduleApply();
    });
    setFocusProxy(m->search);
    m->search->setFocus();
}

ItemListScreen::~ItemListScreen()
{
    m->itemsWatch.cancel();
    m->summaryWatch.cancel();
    m->groupsWatch.cancel();
    m->mapWatch.cancel();
    deleteChildrenFirst(this);
}

bool ItemListScreen::allowed() const
{
    return m->user.can(auth::Permission::manageItems);
}

void ItemListScreen::applyRights()
{
    m->addButton->setVisible(allowed());
    m->readOnlyNote->setVisible(!allowed());
    m->model->setEditable(allowed());
    if (m->model->rowCount() > 0)
        emit m->model->dataChanged(m->model->index(0), m->model->index(m->model->rowCount() - 1));
}

// Results that arrive together (the names, the summary, the groups and the map after one save) are shown once.
void ItemListScreen::scheduleApply()
{
    if (m->applyPending)
        return;
    m->applyPending = true;
    QMetaObject::invokeMethod(this, &ItemListScreen::applyNow, Qt::QueuedConnection);
}

void ItemListScreen::applyNow()
{
    m->applyPending = false;
    rebuildChips();
    const int64_t current =
        m->list->currentIndex().isValid() ? m->list->currentIndex().data(ItemListModel::idRole).toLongLong() : 0;
    m->model->setFilter(m->search->text(), m->group);
    m->model->apply();
    if (!m->model->hasItems()) {
        m->body->setCurrentWidget(m->loadingPage);
    } else if (!m->model->anyItem()) {
        m->empty->setText(QStringLiteral("No items yet"));
        m->body->setCurrentWidget(m->empty);
    } else if (m->model->rowCount() == 0) {
        m->empty->setText(QStringLiteral("No item matches this filter"));
        m->body->setCurrentWidget(m->empty);
    } else {
        m->body->setCurrentWidget(m->list);
        const int row = current ? m->model->rowOf(current) : -1;
        if (row >= 0 && m->list->currentIndex().row() != row)
            m->list->setCurrentIndex(m->model->index(row));
        else if (!m->list->currentIndex().isValid())
            m->list->setCurrentIndex(m->model->index(0));
    }
    emit shown();
}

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
        m->group.reset();
        return;
    }
    // A chosen group that is gone falls back to "All".
    if (m->group && !m->group->isEmpty() &&
        std::none_of(groups.begin(), groups.end(), [&](const ItemGroup &g) { return g.id == *m->group; }))
        m->group.reset();
    m->chipScroll->setGroups(groups, m->group);
    m->chipScroll->fitHeight();
}

void ItemListScreen::chooseGroup(const std::optional<QString> &group)
{
    m->group = group;
    scheduleApply();
}

bool ItemListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m->list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m->list->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton) {
            const auto action =
                ItemRowDelegate::actionAt(m->list->visualRect(index), mouse->position().toPoint(), index);
            m->list->setCurrentIndex(index);
            runAction(index, action == ItemRowDelegate::noAction ? ItemRowDelegate::editAction : action);
            return true;
        }
    }
    if (watched == m->search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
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

void ItemListScreen::_edit(int64_t itemId)
{
    if (m->actions.openForm)
        m->actions.openForm(itemId);
}

void ItemListScreen::_delete(int64_t itemId)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    const StockSummaryRow *row = m->model->item(itemId);
    if (!row)
        return;
    const QString name = row->name;
    if (!confirm(this, QStringLiteral("Delete ") + name + QStringLiteral("?"),
                 QStringLiteral("The item is removed from the list. Bills that already use it are never touched — if "
                                "there are any, the deletion is refused."),
                 QStringLiteral("Delete"), true))
        return;
    onResult(
        deleteItem(m->db, itemId), this,
        [this, name](const std::optional<QString> &refusal) {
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

void ItemListScreen::_showVariantBreakdown(int64_t itemId)
{
    const StockSummaryRow *row = m->model->item(itemId);
    if (!row)
        return;
    const QString name = row->name, unit = row->unit;
    AppDatabase &db = m->db;
    const auto failed = [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); };
    onResult(
        itemVariantLists(db, itemId), this,
        [this, &db, itemId, name, unit, failed](const ItemVariantLists &lists) {
            onResult(
                itemVariantStockMap(db, itemId), this,
                [this, lists, name, unit](const VariantStockMap &stock) {
                    QStringList colours, sizes;
                    for (const ItemColour &c : lists.colours)
                        colours << c.name;
                    for (const ItemSize &s : lists.sizes)
                        sizes << s.name;
                    const bool noSizes = sizes.isEmpty();
                    if (colours.isEmpty())
                        colours << QString();
                    if (noSizes)
                        sizes << QString();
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
                    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
                    dialog->open();
                },
                failed);
        },
        failed);
}

ItemListModel *ItemListScreen::model() const { return m->model; }
QListView *ItemListScreen::list() const { return m->list; }
