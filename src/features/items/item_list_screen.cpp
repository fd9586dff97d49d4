#include "features/items/item_list_screen.h"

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

ItemListScreen::ItemListScreen(AppDatabase &db, auth::CurrentUser &user, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("itemListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(QStringLiteral("Items"), this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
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
                if (m_actions.openGroups)
                    m_actions.openGroups();
            });
    connect(tool(Glyph::tag, QStringLiteral("unitsButton"), QStringLiteral("Units")), &QPushButton::clicked, this, [this] {
        if (m_actions.openUnits)
            m_actions.openUnits();
    });
    m_addButton = new QPushButton(QStringLiteral("Add Item"), bar);
    m_addButton->setObjectName(QStringLiteral("addItemButton"));
    m_addButton->setProperty("filled", true);
    setGlyphIcon(m_addButton, Glyph::add, 18, QPalette::HighlightedText);
    bar->addTrailing(m_addButton);
    layout->addWidget(bar);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (!allowed()) {
            showMessage(this, manageItemsRefusal());
            return;
        }
        if (m_actions.openForm)
            m_actions.openForm(std::nullopt);
    });

    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 12, 16, 4);
    topColumn->setSpacing(8);
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search items"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 18),
                        QLineEdit::LeadingPosition);
    topColumn->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this] { scheduleApply(); });

    m_chipScroll = new GroupChips({0, 0, 0, 0}, 6, top);
    m_chipScroll->onChoose([this](const std::optional<QString> &group) { chooseGroup(group); });
    m_chipScroll->hide();
    topColumn->addWidget(m_chipScroll);

    m_readOnlyNote = wrappedLabel(manageItemsRefusal() + QLatin1Char('.'), top, "secondary");
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    topColumn->addWidget(m_readOnlyNote);
    layout->addWidget(top);

    m_body = new QStackedWidget(this);
    m_loadingPage = makeLoadingPage(m_body);
    m_body->addWidget(m_loadingPage);
    m_empty = wrappedLabel(QString(), m_body, "secondary");
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_model = new ItemListModel(this);
    m_list = paintedRowList(QStringLiteral("itemList"), m_model, m_body);
    m_list->setItemDelegate(new ItemRowDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            _edit(index.data(ItemListModel::idRole).toLongLong());
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_list);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m_list->currentIndex().isValid())
            _delete(m_list->currentIndex().data(ItemListModel::idRole).toLongLong());
    });
    // Down from the search goes into the list.
    m_search->installEventFilter(this);

    connect(&m_user, &auth::CurrentUser::changed, this, &ItemListScreen::applyRights);
    applyRights();
    m_body->setCurrentWidget(m_loadingPage);

    // The names first: they read only the items table, so they arrive while the summary still runs.
    m_itemsWatch = watchStockSummaryItems(m_db, this, [this](const std::vector<StockSummaryRow> &rows) {
        m_model->setItems(rows);
        scheduleApply();
    });
    m_summaryWatch = watchStockSummary(m_db, this, [this](const std::vector<StockSummaryRow> &rows) {
        m_model->setSummary(rows);
        scheduleApply();
    });
    m_groupsWatch = watchItemGroups(m_db, this, [this](const std::vector<ItemGroup> &groups) {
        m_model->setGroups(groups);
        scheduleApply();
    });
    m_mapWatch = watchItemGroupMap(m_db, this, [this](const ItemIdMap &map) {
        m_model->setGroupMap(map);
        scheduleApply();
    });
    setFocusProxy(m_search);
    m_search->setFocus();
}

ItemListScreen::~ItemListScreen()
{
    m_itemsWatch.cancel();
    m_summaryWatch.cancel();
    m_groupsWatch.cancel();
    m_mapWatch.cancel();
}

bool ItemListScreen::allowed() const
{
    return m_user.can(auth::Permission::manageItems);
}

void ItemListScreen::applyRights()
{
    m_addButton->setVisible(allowed());
    m_readOnlyNote->setVisible(!allowed());
    m_model->setEditable(allowed());
    if (m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1));
}

// Results that arrive together (the names, the summary, the groups and the map after one save) are shown once.
void ItemListScreen::scheduleApply()
{
    if (m_applyPending)
        return;
    m_applyPending = true;
    QMetaObject::invokeMethod(this, &ItemListScreen::applyNow, Qt::QueuedConnection);
}

void ItemListScreen::applyNow()
{
    m_applyPending = false;
    rebuildChips();
    const int64_t current =
        m_list->currentIndex().isValid() ? m_list->currentIndex().data(ItemListModel::idRole).toLongLong() : 0;
    m_model->setFilter(m_search->text(), m_group);
    m_model->apply();
    if (!m_model->hasItems()) {
        m_body->setCurrentWidget(m_loadingPage);
    } else if (!m_model->anyItem()) {
        m_empty->setText(QStringLiteral("No items yet"));
        m_body->setCurrentWidget(m_empty);
    } else if (m_model->rowCount() == 0) {
        m_empty->setText(QStringLiteral("No item matches this filter"));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
        const int row = current ? m_model->rowOf(current) : -1;
        if (row >= 0 && m_list->currentIndex().row() != row)
            m_list->setCurrentIndex(m_model->index(row));
        else if (!m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_model->index(0));
    }
    emit shown();
}

void ItemListScreen::rebuildChips()
{
    const std::vector<ItemGroup> &groups = m_model->groups();
    if (m_chipsBuilt && groups == m_chipGroups)
        return;
    m_chipsBuilt = true;
    m_chipGroups = groups;
    m_chipScroll->setVisible(!groups.empty());
    if (groups.empty()) {
        m_chipScroll->clear();
        m_group.reset();
        return;
    }
    // A chosen group that is gone falls back to "All".
    if (m_group && !m_group->isEmpty() &&
        std::none_of(groups.begin(), groups.end(), [&](const ItemGroup &g) { return g.id == *m_group; }))
        m_group.reset();
    m_chipScroll->setGroups(groups, m_group);
    m_chipScroll->fitHeight();
}

void ItemListScreen::chooseGroup(const std::optional<QString> &group)
{
    m_group = group;
    scheduleApply();
}

bool ItemListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton) {
            const auto action = ItemRowDelegate::actionAt(m_list->visualRect(index), mouse->position().toPoint(), index);
            m_list->setCurrentIndex(index);
            runAction(index, action == ItemRowDelegate::noAction ? ItemRowDelegate::editAction : action);
            return true;
        }
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) && m_model->rowCount() > 0) {
            m_list->setFocus();
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_model->index(0));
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
        if (m_actions.openLedger)
            m_actions.openLedger(id);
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
    if (m_actions.openForm)
        m_actions.openForm(itemId);
}

void ItemListScreen::_delete(int64_t itemId)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    const StockSummaryRow *row = m_model->item(itemId);
    if (!row)
        return;
    const QString name = row->name;
    if (!confirm(this, QStringLiteral("Delete ") + name + QStringLiteral("?"),
                 QStringLiteral("The item is removed from the list. Bills that already use it are never touched — if "
                                "there are any, the deletion is refused."),
                 QStringLiteral("Delete"), true))
        return;
    deleteItem(m_db, itemId)
        .then(this,
              [this, name](const std::optional<QString> &refusal) {
                  if (refusal)
                      showMessage(this, *refusal, 6000);
                  else
                      showMessage(this, name + QStringLiteral(" deleted"), MessageBar::kShortMs);
              })
        .onFailed(this, [this] {
            // A recipe, production run or job-work challan still names it: the database keeps it. Runs inside
            // Qt's catch-all, so the failure is the current exception.
            const std::exception_ptr error = std::current_exception();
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
    const StockSummaryRow *row = m_model->item(itemId);
    if (!row)
        return;
    struct Loaded
    {
        std::vector<ItemColour> colours;
        std::vector<ItemSize> sizes;
        std::vector<ItemVariant> variants;
        VariantStockMap stock;
    };
    auto loaded = std::make_shared<Loaded>();
    const QString name = row->name, unit = row->unit;
    AppDatabase &db = m_db;
    itemColorsFor(db, itemId)
        .then(this,
              [&db, loaded, itemId](const std::vector<ItemColour> &colours) {
                  loaded->colours = colours;
                  return itemSizesFor(db, itemId);
              })
        .unwrap()
        .then(this,
              [&db, loaded, itemId](const std::vector<ItemSize> &sizes) {
                  loaded->sizes = sizes;
                  return itemVariantsFor(db, itemId);
              })
        .unwrap()
        .then(this,
              [&db, loaded, itemId](const std::vector<ItemVariant> &variants) {
                  loaded->variants = variants;
                  return itemVariantStockMap(db, itemId);
              })
        .unwrap()
        .then(this,
              [this, loaded, name, unit](const VariantStockMap &stock) {
                  loaded->stock = stock;
                  QStringList colours, sizes;
                  for (const ItemColour &c : loaded->colours)
                      colours << c.name;
                  for (const ItemSize &s : loaded->sizes)
                      sizes << s.name;
                  const bool noSizes = sizes.isEmpty();
                  if (colours.isEmpty())
                      colours << QString();
                  if (noSizes)
                      sizes << QString();
                  const auto stockOf = [&](const QString &colour, const QString &size) {
                      for (const ItemVariant &v : loaded->variants) {
                          const bool colourMatch = colour.isEmpty() ? !v.color : (v.color && *v.color == colour);
                          const bool sizeMatch = size.isEmpty() ? !v.size : (v.size && *v.size == size);
                          if (colourMatch && sizeMatch) {
                              const auto found = loaded->stock.find(v.id);
                              return found == loaded->stock.end() ? 0.0 : found->second;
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
                  table->setMinimumSize(qMin(560, 100 + 64 * int(sizes.size())), qMin(360, 40 + 30 * int(colours.size())));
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
              })
        .onFailed(this, [this](const std::exception &error) { showMessage(this, errorText(FailedAction::load, error)); });
}
