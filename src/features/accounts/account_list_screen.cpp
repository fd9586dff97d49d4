/*
 * Shows the chart of accounts as a two-column tree and starts the row actions: open the ledger,
 * add, edit, delete. Two database watches deliver accounts and groups; a delivery replaces the
 * stored list, and rebuild makes the whole tree anew through buildChartModel, finding the current
 * row again by its key. Rows carry their facts as data roles, which the delegate, the row menu and
 * the keys read to decide what is drawn and allowed. Icon clicks and menu actions meet in
 * rowAction. Edits and deletes do not touch the model; the chart changes when a watch delivers.
 */
#include "features/accounts/account_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/accounting/account_type.h"
#include "data/database/accounting/account_queries.h"
#include "features/accounts/group_picker_sheet.h"
#include "features/common/future_failure.h"
#include "features/common/ask_first.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

using Kind = AccountListScreen::RowKind;
using Role = AccountListScreen::Role;

// The order of the sections from top to bottom. A type that is not listed here would not appear in
// the chart.
constexpr AccountType kTypeOrder[] = {AccountType::asset, AccountType::liability, AccountType::equity,
                                      AccountType::income, AccountType::expense};
constexpr int kSlot = 28;
constexpr int kCodeWidth = 56;
// Room for four icons and 8 pixels more: 4 * 28 + 8 = 120. An account row uses three at most,
// since a locked account shows the lock in place of delete.
constexpr int kActionsWidth = 4 * kSlot + 8;

// bankMark and lockMark are signs, not buttons. They are drawn and have a tool tip, but clicks and
// the row menu skip them.
enum Action { noAction, addGroupAction, addLedgerAction, editAction, deleteAction, bankMark, lockMark };

struct Slot
{
    QRect rect;
    Glyph glyph;
    Action action;
    QString tip;
};

// The icons at the end of a row, right to left: an account's delete, edit, lock and bank marks, a type
// heading's new-group button, a group row's new-ledger button.
std::vector<Slot> _slots(const QModelIndex &index, const QRect &cell)
{
    // Painting, clicks, tool tips and the row menu take their icons from here, so what is drawn
    // and what reacts stay the same. The roles are read from the cell passed in, the second
    // column, where _row has copied them. A bucket row gets no icons.
    std::vector<Slot> out;
    const int kind = index.data(Role::kindRole).toInt();
    // In a cell 120 wide and 30 high that starts at 0, right() is 119, so the first icon starts at
    // x = 87 and y = 1, and the next two at x = 59 and x = 31.
    QRect r(cell.right() - kSlot - 4, cell.top() + (cell.height() - kSlot) / 2, kSlot, kSlot);
    const auto next = [&](Glyph glyph, Action action, const QString &tip) {
        out.push_back({r, glyph, action, tip});
        r.translate(-kSlot, 0);
    };
    if (kind == Kind::sectionRow) {
        const QString label = accountTypeLabel(static_cast<AccountType>(index.data(Role::typeRole).toInt()));
        next(Glyph::newFolder, addGroupAction, QStringLiteral("Add a group or sub-group under ") + label);
    } else if (kind == Kind::groupRow) {
        const QString name = index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
        next(Glyph::add, addLedgerAction, QStringLiteral("Add a ledger under ") + name);
    } else if (kind == Kind::accountRow) {
        const bool locked = index.data(Role::lockRole).toBool();
        if (!locked)
            next(Glyph::remove, deleteAction, QStringLiteral("Delete"));
        next(Glyph::rename, editAction, QStringLiteral("Edit"));
        if (locked)
            next(Glyph::lock, lockMark, QStringLiteral("Built-in account"));
        if (index.data(Role::bankRole).toBool())
            next(Glyph::bank, bankMark, QStringLiteral("Bank ledger"));
    }
    return out;
}

// Draws the chart's rows from their data roles with the theme's palette: the first column holds a row's text,
// the second its icons and buttons.
class ChartDelegate : public QStyledItemDelegate
{
public:
    std::function<void(const QModelIndex &, Action)> onAction;

    using QStyledItemDelegate::QStyledItemDelegate;

    // With a line height of 16, a section row asks for 38, an active account for 30 and an
    // inactive one for 42, which leaves room for its second line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int line = option.fontMetrics.height();
        const int kind = index.data(Role::kindRole).toInt();
        if (kind == Kind::sectionRow)
            return {100, line + 22};
        if (kind == Kind::accountRow && index.data(Role::inactiveRole).toBool())
            return {100, 2 * line + 10};
        return {100, std::max(line + 12, kSlot + 2)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Text and icon are taken out so that the style draws just the row's panel; both are
        // painted by hand below.
        opt.text.clear();
        opt.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor secondary = pal.color(QPalette::PlaceholderText);
        const int kind = index.data(Role::kindRole).toInt();
        painter->save();
        if (index.column() == 1) {
            for (const Slot &s : _slots(index, option.rect)) {
                // Marks are muted, delete takes the plain text colour and the other buttons the
                // highlight colour. On a selected row they change to HighlightedText, since the
                // highlight colour would not show against the selection.
                const bool mark = s.action == bankMark || s.action == lockMark;
                QColor color = mark ? secondary : pal.color(QPalette::Highlight);
                if (s.action == deleteAction)
                    color = pal.color(QPalette::Text);
                if (selected)
                    color = pal.color(QPalette::HighlightedText);
                // Taking 5 from each side of the 28-pixel slot leaves 18, the size the icon is
                // made for. Clicks still count on the whole slot.
                glyphIcon(s.glyph, color, 18).paint(painter, s.rect.adjusted(5, 5, -5, -5));
            }
            painter->restore();
            return;
        }
        QRect r = option.rect.adjusted(6, 0, -4, 0);
        QFont font = option.font;
        const QString display = index.data(Qt::DisplayRole).toString();
        if (kind == Kind::sectionRow) {
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(selected ? text : pal.color(QPalette::Highlight));
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, display);
        } else if (kind == Kind::groupRow || kind == Kind::bucketRow) {
            font.setPointSizeF(font.pointSizeF() * 0.92);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            if (kind == Kind::groupRow) {
                const Glyph glyph = index.data(Role::depthRole).toInt() == 0 ? Glyph::folder : Glyph::subLevel;
                const QRect icon(r.left(), r.top() + (r.height() - 16) / 2, 16, 16);
                glyphIcon(glyph, selected ? text : secondary, 16).paint(painter, icon);
                r.setLeft(icon.right() + 8);
            }
            painter->setPen(kind == Kind::bucketRow && !selected ? secondary : text);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(display, Qt::ElideRight, r.width()));
        } else if (kind == Kind::accountRow) {
            const bool inactive = index.data(Role::inactiveRole).toBool();
            QFont small = font;
            small.setPointSizeF(font.pointSizeF() * 0.86);
            painter->setFont(small);
            painter->setPen(selected ? text : secondary);
            const QRect code(r.left(), r.top(), kCodeWidth, r.height());
            painter->drawText(code, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(small).elidedText(index.data(Role::codeRole).toString(), Qt::ElideRight,
                                                             kCodeWidth - 4));
            QRect name = r.adjusted(kCodeWidth, 0, 0, 0);
            painter->setFont(font);
            painter->setPen(inactive && !selected ? pal.color(QPalette::Disabled, QPalette::Text) : text);
            // The two lines are centred as one block: with lines of 16 in a row of 42, the name
            // starts at 5 and "Inactive" at 21. The code on the left stays centred on the whole
            // row.
            if (inactive) {
                const int line = option.fontMetrics.height();
                const int top = r.top() + (r.height() - 2 * line) / 2;
                painter->drawText(QRect(name.left(), top, name.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                                  option.fontMetrics.elidedText(display, Qt::ElideRight, name.width()));
                painter->setFont(small);
                painter->setPen(selected ? text : secondary);
                painter->drawText(QRect(name.left(), top + line, name.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                                  QStringLiteral("Inactive"));
            } else {
                painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                                  option.fontMetrics.elidedText(display, Qt::ElideRight, name.width()));
            }
        }
        painter->restore();
    }

    // Turns the release of the left button over an icon into a call of onAction. True tells the
    // view that the event is used up; a release on a mark or between the icons returns false.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (index.column() != 1 || event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        for (const Slot &s : _slots(index, option.rect)) {
            if (s.rect.contains(mouse->position().toPoint()) && s.action != bankMark && s.action != lockMark) {
                if (onAction)
                    onAction(index, s.action);
                return true;
            }
        }
        return false;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // In the icon column a tip belongs to the icon, not to the row, so between icons an open
        // tip is hidden and the event still counts as handled. The first column goes to the base
        // class, which shows the item's own tool tip.
        if (index.column() == 1 && event->type() == QEvent::ToolTip) {
            for (const Slot &s : _slots(index, option.rect)) {
                if (s.rect.contains(event->pos())) {
                    QToolTip::showText(event->globalPos(), s.tip, view);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

QStandardItem *_item(const QString &text, Kind kind)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(kind, Role::kindRole);
    return item;
}

// Makes the second cell by copying roles from the first, among them those that _slots reads. Call
// it when the first item has its roles, since later changes are not carried over. A new role read
// by _slots must be added to this list too.
QList<QStandardItem *> _row(QStandardItem *first)
{
    auto *second = new QStandardItem;
    second->setEditable(false);
    for (const int role : {int(Role::kindRole), int(Role::idRole), int(Role::typeRole), int(Role::lockRole),
                           int(Role::bankRole), int(Role::depthRole)})
        second->setData(first->data(role), role);
    return {first, second};
}

QList<QStandardItem *> _accountRow(const Account &a)
{
    QStandardItem *item = _item(a.name, Kind::accountRow);
    item->setData(QVariant::fromValue<qlonglong>(a.id), Role::idRole);
    item->setData(a.code, Role::codeRole);
    item->setData(!a.active, Role::inactiveRole);
    item->setData(a.isBankAccount, Role::bankRole);
    item->setData(a.systemKey.has_value(), Role::lockRole);
    item->setToolTip(a.code + QStringLiteral("  ") + a.name);
    return _row(item);
}

// Adds one group row with its accounts first and its sub-groups after them, calling itself one
// level deeper for each child. A group without accounts still gets its row, so a ledger can be
// added under it.
void _addGroupRows(QStandardItem *parent, const GroupNode &node, int depth,
                   const std::unordered_map<int64_t, std::vector<const Account *>> &byGroup)
{
    QStandardItem *item = _item(node.group.name, Kind::groupRow);
    item->setData(QVariant::fromValue<qlonglong>(node.group.id), Role::idRole);
    item->setData(depth, Role::depthRole);
    const auto found = byGroup.find(node.group.id);
    if (found != byGroup.end()) {
        for (const Account *a : found->second)
            item->appendRow(_accountRow(*a));
    }
    for (const GroupNode &child : node.children)
        _addGroupRows(item, child, depth + 1, byGroup);
    parent->appendRow(_row(item));
}

// A key for the row under the cursor that survives a rebuild.
QPair<int, qlonglong> _rowKey(const QModelIndex &index)
{
    // The kind is part of the key because an account and a group may have the same id: account 7
    // and group 7 would otherwise look alike. A section is known by its type. A bucket has no id,
    // so the hash of its heading takes that place.
    const QModelIndex first = index.siblingAtColumn(0);
    const int kind = first.data(Role::kindRole).toInt();
    const qlonglong id = kind == Kind::sectionRow   ? first.data(Role::typeRole).toLongLong()
                         : kind == Kind::bucketRow ? qHash(first.data().toString())
                                                   : first.data(Role::idRole).toLongLong();
    return {kind, id};
}

} // namespace

// Fills the model with a section per type and, inside it, the group tree first and the text
// buckets after it. It works from its arguments alone and reads no state of a screen.
void AccountListScreen::buildChartModel(QStandardItemModel &model, const std::vector<Account> &accounts,
                                        const std::vector<AccountGroup> &groups)
{
    // clear() drops the columns as well as the rows, so the column count is set again. Indexes
    // taken before this call are no longer valid.
    model.clear();
    model.setColumnCount(2);
    QStandardItem *root = model.invisibleRootItem();
    for (const AccountType type : kTypeOrder) {
        const QString typeName = accountTypeName(type);
        // These point into `accounts` and are used during this call alone; the rows copy what they
        // need.
        std::vector<const Account *> ofType;
        for (const Account &a : accounts) {
            if (accountTypeFrom(a.type) == type)
                ofType.push_back(&a);
        }
        std::vector<AccountGroup> groupsOfType;
        for (const AccountGroup &g : groups) {
            if (g.type == typeName)
                groupsOfType.push_back(g);
        }
        // A type that has groups but no accounts keeps its heading, so its groups stay within
        // reach.
        if (ofType.empty() && groupsOfType.empty())
            continue;

        QStandardItem *section = _item(accountTypeLabel(type).toUpper(), Kind::sectionRow);
        section->setData(static_cast<int>(type), Role::typeRole);

        // Accounts under a group by its id; the others by their group text, in order of first appearance.
        std::unordered_map<int64_t, std::vector<const Account *>> byGroup;
        // Pairs in a vector, searched from the front, because a map would lose the order in which
        // the texts first appear.
        std::vector<std::pair<QString, std::vector<const Account *>>> buckets;
        for (const Account *a : ofType) {
            if (a->groupId) {
                byGroup[*a->groupId].push_back(a);
                continue;
            }
            // An account saved with the text "Bank Accounts" and no group id gets a heading of
            // that name. A missing or blank text goes under "Other".
            const QString text =
                a->groupName && !a->groupName->trimmed().isEmpty() ? *a->groupName : QStringLiteral("Other");
            auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const auto &b) { return b.first == text; });
            if (bucket == buckets.end()) {
                buckets.push_back({text, {}});
                bucket = std::prev(buckets.end());
            }
            bucket->second.push_back(a);
        }
        for (const GroupNode &node : buildGroupTree(groupsOfType))
            _addGroupRows(section, node, 0, byGroup);
        for (const auto &[text, list] : buckets) {
            QStandardItem *heading = _item(text, Kind::bucketRow);
            for (const Account *a : list)
                heading->appendRow(_accountRow(*a));
            section->appendRow(_row(heading));
        }
        root->appendRow(_row(section));
    }
}

struct AccountListScreen::Parts
{
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle accountsWatch{};
    sql::WatchHandle groupsWatch{};
    // The last delivery of each watch. rebuild reads both lists, and accountOf returns pointers
    // into `accounts`, which the next delivery makes invalid.
    std::vector<Account> accounts{};
    std::vector<AccountGroup> groups{};
    bool accountsArrived = false;
    bool loaded = false;
    QStackedWidget *body{};
    QTreeView *tree{};
    QStandardItemModel *model{};
};

AccountListScreen::AccountListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Chart of Accounts"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    // The base class reads actions.close before `m` takes `actions` over, because bases are
    // initialised before members. From here on the callbacks are reached through m->actions.
    setObjectName(QStringLiteral("accountListScreen"));
    TitleBar *bar = titleBar();
    auto *add = new QPushButton(QStringLiteral("Account"), bar);
    add->setObjectName(QStringLiteral("addAccountButton"));
    add->setProperty("filled", true);
    add->setToolTip(QStringLiteral("New account (Ctrl+N)"));
    setGlyphIcon(add, Glyph::add, 18, QPalette::HighlightedText);
    bar->addTrailing(add);
    connect(add, &QPushButton::clicked, this, [this] {
        if (m->actions.openForm)
            m->actions.openForm({});
    });

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(8);

    // The first-time tip, shared with the other screens' tips (closing it is remembered for this company).
    column->addWidget(new FirstTimeTip(m->db, QStringLiteral("chart_of_accounts"),
                                       QStringLiteral("Every sale, purchase, payment and expense posts into these "
                                                      "accounts automatically. Double-click any one to see its "
                                                      "ledger."),
                                       Glyph::lightbulb, content));

    // The loading page is added first because rebuild goes back to it by index 0; the tree becomes
    // page 1.
    m->body = new QStackedWidget(content);
    auto *loading = makeLoadingPage(m->body);
    m->body->addWidget(loading);

    m->model = new QStandardItemModel(this);
    m->tree = openChartTree(QStringLiteral("accountTree"), m->model, 16, m->body);
    m->tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m->tree->setMouseTracking(true);
    auto *delegate = new ChartDelegate(m->tree);
    delegate->onAction = [this](const QModelIndex &index, Action action) { rowAction(index, action); };
    m->tree->setItemDelegate(delegate);
    m->body->addWidget(m->tree);
    column->addWidget(m->body, 1);
    setContent(content);
    showContent();

    connect(m->tree, &QTreeView::activated, this, &AccountListScreen::activate);
    connect(m->tree, &QTreeView::customContextMenuRequested, this, &AccountListScreen::showRowMenu);

    // Comes last because the watch callbacks use the stack, the tree and the model built above.
    // The loader runs the same watch(), so a retry replaces both handles.
    setLoader([this] { watch(); });
    watch();
}

void AccountListScreen::watch()
{
    // Before the groups arrive the sections are built as if there were none; while no account has arrived
    // the progress indicator stays. A failed read shows the page's error, whose Retry watches both again.
    const auto failed = [this](std::exception_ptr error) { loadFailed(error); };
    m->groupsWatch = watchAccountGroups(
        m->db, this,
        [this](const std::vector<AccountGroup> &groups) {
            m->groups = groups;
            rebuild();
        },
        failed);
    m->accountsWatch = watchAccounts(
        m->db, this,
        [this](const std::vector<Account> &accounts) {
            m->accounts = accounts;
            // Set before rebuild, which would otherwise go back to the loading page.
            m->accountsArrived = true;
            showContent();
            rebuild();
        },
        failed);
}

AccountListScreen::~AccountListScreen()
{
    // The watches are cancelled before the children go, because their callbacks write to the model
    // and the tree.
    m->accountsWatch.cancel();
    m->groupsWatch.cancel();
    deleteChildrenFirst(this);
}

// Makes the tree anew and carries over the current row and the scroll position. Which branches
// were closed is not carried over: expandAll opens them again at each delivery.
void AccountListScreen::rebuild()
{
    if (!m->accountsArrived || m->accounts.empty()) {
        m->body->setCurrentIndex(0);
        return;
    }
    // The key is taken before the model is cleared, because the old index means nothing
    // afterwards.
    const bool hadCurrent = m->tree->currentIndex().isValid();
    const auto key = hadCurrent ? _rowKey(m->tree->currentIndex()) : QPair<int, qlonglong>();
    const int scrolled = m->tree->verticalScrollBar()->value();

    m->tree->setUpdatesEnabled(false);
    buildChartModel(*m->model, m->accounts, m->groups);
    m->tree->expandAll();
    // Applied after buildChartModel, since clear() has removed the columns these settings belong
    // to. The text column takes the spare width and the icon column keeps its 120 pixels.
    m->tree->header()->setStretchLastSection(false);
    m->tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m->tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m->tree->header()->resizeSection(1, kActionsWidth);

    QModelIndex current;
    if (hadCurrent) {
        // match collects the rows of the same kind at any depth, with -1 for no limit on the hits,
        // and the full key then picks the one. If that row is gone, for example after a delete,
        // the first section becomes current.
        const auto found = m->model->match(m->model->index(0, 0), Role::kindRole, key.first, -1,
                                           Qt::MatchExactly | Qt::MatchRecursive);
        for (const QModelIndex &i : found) {
            if (_rowKey(i) == key) {
                current = i;
                break;
            }
        }
    }
    if (!current.isValid())
        current = m->model->index(0, 0);
    m->tree->selectionModel()->setCurrentIndex(current,
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m->tree->setUpdatesEnabled(true);
    // Comes after setCurrentIndex, because making a row current can scroll the tree to it.
    m->tree->verticalScrollBar()->setValue(scrolled);

    // The tree takes the focus only when it replaces the loading page, so a later delivery does
    // not pull the focus away from where the user is working.
    const bool first = m->body->currentWidget() != m->tree;
    m->body->setCurrentWidget(m->tree);
    if (first)
        m->tree->setFocus();
    m->loaded = true;
    emit shown();
}

// The pointer leads into m->accounts and is good only until the next delivery replaces that list,
// so callers copy what they need later. It is null for an id that is not in the list.
const Account *AccountListScreen::accountOf(int64_t id) const
{
    for (const Account &a : m->accounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

void AccountListScreen::activate(const QModelIndex &index)
{
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.data(Role::kindRole).toInt() == Kind::accountRow && m->actions.openLedger)
        m->actions.openLedger(first.data(Role::idRole).toLongLong());
}

// Icon clicks and menu entries both pass a cell of the second column, so the first is looked up
// here. An action without a case of its own does nothing.
void AccountListScreen::rowAction(const QModelIndex &index, int action)
{
    const QModelIndex first = index.siblingAtColumn(0);
    switch (action) {
    case addGroupAction: {
        const auto type = static_cast<AccountType>(first.data(Role::typeRole).toInt());
        // The choice made in the sheet is ignored; the chart takes its groups from the groups
        // watch.
        showGroupPickerSheet(this, m->db, type, std::nullopt, [](const GroupChoice &) {});
        break;
    }
    case addLedgerAction: {
        // Group rows do not hold the type, the section row does. From a sub-group the loop climbs
        // to its group, then to the section, and stops there because a top-level row has no valid
        // parent.
        QModelIndex section = first;
        while (section.parent().isValid())
            section = section.parent();
        AccountFormInputs inputs;
        // A given type also locks the type box of the form, so the new ledger stays in the type
        // its group belongs to.
        inputs.initialType = static_cast<AccountType>(section.data(Role::typeRole).toInt());
        inputs.initialGroupId = first.data(Role::idRole).toLongLong();
        if (m->actions.openForm)
            m->actions.openForm(inputs);
        break;
    }
    case editAction:
        editAccount(first.data(Role::idRole).toLongLong());
        break;
    case deleteAction:
        _deleteAccount(first.data(Role::idRole).toLongLong());
        break;
    default:
        break;
    }
}

void AccountListScreen::editAccount(int64_t accountId)
{
    const Account *account = accountOf(accountId);
    if (!account || !m->actions.openForm)
        return;
    AccountFormInputs inputs;
    // The form gets a copy, so a delivery that replaces m->accounts while it is open does not
    // affect it.
    inputs.account = *account;
    m->actions.openForm(inputs);
}

void AccountListScreen::showRowMenu(const QPoint &at)
{
    const QModelIndex index = m->tree->indexAt(at);
    if (!index.isValid())
        return;
    m->tree->setCurrentIndex(index);
    // The menu stays open after this method returns, and a delivery may rebuild the tree
    // meanwhile. The persistent index then becomes invalid, which the entries check before they
    // act. It points at the second column, where _slots finds its roles.
    const QPersistentModelIndex row(index.siblingAtColumn(1));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("accountRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (index.siblingAtColumn(0).data(Role::kindRole).toInt() == Kind::accountRow) {
        menu->addAction(QStringLiteral("Open ledger"), this, [this, row] {
            if (row.isValid())
                activate(row);
        });
    }
    for (const Slot &s : _slots(row, QRect(0, 0, kActionsWidth, kSlot))) {
        if (s.action == bankMark || s.action == lockMark)
            continue;
        menu->addAction(s.tip, this, [this, row, action = s.action] {
            if (row.isValid())
                rowAction(row, action);
        });
    }
    // A bucket row has no entries. Its menu is not shown and so would not be closed either, which
    // means WA_DeleteOnClose would not free it.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m->tree->viewport()->mapToGlobal(at));
}

void AccountListScreen::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = m->tree->currentIndex().siblingAtColumn(0);
    const int kind = current.data(Role::kindRole).toInt();
    if (event->matches(QKeySequence::New) && m->actions.openForm) {
        m->actions.openForm({});
        return;
    }
    if (kind == Kind::accountRow && event->key() == Qt::Key_F2) {
        editAccount(current.data(Role::idRole).toLongLong());
        return;
    }
    // The same rule as in _slots: a locked account offers no delete, by key either.
    if (kind == Kind::accountRow && event->key() == Qt::Key_Delete && !current.data(Role::lockRole).toBool()) {
        _deleteAccount(current.data(Role::idRole).toLongLong());
        return;
    }
    Page::keyPressEvent(event);
}

// Works in three steps, each waiting for the one before: ask the database whether the delete is
// refused, ask the user, delete. A failure or a refusal ends it with a message. Success needs no
// code here, as the chart follows the accounts watch.
void AccountListScreen::_deleteAccount(int64_t accountId)
{
    const Account *account = accountOf(accountId);
    if (!account)
        return;
    // Copied now, because the list behind `account` may have been replaced by the time the check
    // answers.
    const QString name = account->name;
    // A rule that forbids the delete is said at once, without asking first.
    whenDone(
        accountDeleteRefusal(m->db, accountId), this, [this, accountId, name](QFuture<std::optional<QString>> check) {
            if (const auto error = failureOf(check)) {
                showMessage(this, errorText(FailedAction::remove, error));
                return;
            }
            if (const auto refusal = check.result()) {
                showMessage(this, *refusal);
                return;
            }
            const QString text = QStringLiteral("This removes the ledger from the chart of accounts. It is only "
                                                "possible when nothing has ever been posted against it.");
            askFirst(this, QStringLiteral("deleteAccountDialog"),
                     QStringLiteral("Delete ") + name + QStringLiteral("?"), text, QStringLiteral("Delete"), true,
                     [this, accountId] {
                         // The delete can refuse as well, for instance when something was posted
                         // while the question was open, so its own result is looked at too.
                         whenDone(deleteAccount(m->db, accountId), this, [this](QFuture<std::optional<QString>> done) {
                             if (const auto error = failureOf(done)) {
                                 showMessage(this, errorText(FailedAction::remove, error));
                                 return;
                             }
                             if (const auto refusal = done.result())
                                 showMessage(this, *refusal);
                         });
                     });
        });
}

QTreeView *AccountListScreen::tree() const { return m->tree; }
bool AccountListScreen::isLoaded() const { return m->loaded; }
