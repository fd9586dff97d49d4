/*
 * Shows the groups of one account type as a tree in a modal dialog and reports a single choice.
 * The groups are read in the background by _reload(), drawn by showGroups(), and a click or Enter
 * on a row goes through choose() to done(), which emits `chosen`. Adding and renaming first ask
 * for a name, then write, then read the groups again; `busy` blocks other actions during the
 * write. A newly added group is chosen at once and closes the sheet, while a rename leaves it
 * open. The helpers at the end set up the tree and open the sheet.
 */
#include "features/accounts/group_picker_sheet.h"
#include "features/common/screen_parts.h"

#include "data/database/accounting/account_queries.h"
#include "features/common/future_failure.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/spinner.h"
#include "features/common/text_fields.h"
#include "features/common/when_done.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

enum Role { kindRole = Qt::UserRole + 1, idRole };
// Starts at 1 because a row without kind data reads as 0, which then matches neither kind.
enum RowKind { noGroupRow = 1, groupRow };

// The table keeps group names to 80 characters.
constexpr int kGroupNameMax = 80;

QPushButton *_button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a dialog are auto-default, so Enter on a tree row could also press one of
    // them.
    button->setAutoDefault(false);
    return button;
}

// Titles given to the prompt contain group names, and a QLabel left to guess would render a name
// like "<b>Cash</b>" as markup. Only labels that exist at the time of the call are changed.
void _plainTextLabels(QWidget *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

// Builds the row for a group and, by recursion, the rows below it. The caller must append the
// returned item to a model or parent, which then owns it. `selected` is written only when the
// current group is met, so otherwise the caller's value stands.
QStandardItem *_groupItem(const GroupNode &node, int depth, const QColor &iconColor,
                          std::optional<int64_t> currentGroupId, QStandardItem *&selected)
{
    auto *item = new QStandardItem(glyphIcon(depth == 0 ? Glyph::folder : Glyph::subLevel, iconColor, 18),
                                   node.group.name);
    item->setEditable(false);
    item->setData(groupRow, kindRole);
    item->setData(QVariant::fromValue<qlonglong>(node.group.id), idRole);
    // An empty optional equals no id, so a ledger without a group matches nothing here.
    if (currentGroupId == node.group.id)
        selected = item;
    for (const GroupNode &child : node.children)
        item->appendRow(_groupItem(child, depth + 1, iconColor, currentGroupId, selected));
    return item;
}

} // namespace

struct GroupPickerSheet::Parts
{
    // Held by reference, so the database must outlive the sheet.
    AppDatabase &db;
    AccountType type;
    std::optional<int64_t> currentGroupId;
    // The result of the last successful read; currentGroup() looks up row ids here, so it has to
    // be replaced before the tree is rebuilt.
    std::vector<AccountGroup> groups{};
    // True until the first read has succeeded or failed.
    bool loading = true;
    // True only while an add or rename is being written; it is cleared before the read that
    // follows.
    bool busy = false;
    bool reported = false;
    // Stays at its default value when the sheet is closed without a pick.
    GroupChoice choice{};
    QStackedWidget *body{};
    QTreeView *tree{};
    QStandardItemModel *model{};
    QLabel *error{};
    QPushButton *addTop{};
    QPushButton *addSub{};
    QPushButton *renameButton{};
};

GroupPickerSheet::GroupPickerSheet(AppDatabase &db, AccountType type, std::optional<int64_t> currentGroupId,
                                   QWidget *parent)
    : QDialog(parent), m(new Parts{.db = db, .type = type, .currentGroupId = currentGroupId})
{
    setObjectName(QStringLiteral("groupPickerSheet"));
    setWindowTitle(QStringLiteral("Choose a group"));
    setModal(true);
    setMinimumSize(440, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Choose a group"), this);
    heading->setProperty("role", "heading");
    layout->addWidget(heading);
    auto *hint = new QLabel(
        QStringLiteral("Click a group to file the ledger under it, or add a new group or sub-group."), this);
    hint->setProperty("role", "secondary");
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m->body = new QStackedWidget(this);
    auto *loading = makeLoadingPage(m->body, 200);
    // The first page added to a stacked widget becomes the current one, so this shows until
    // showGroups() switches to the tree.
    m->body->addWidget(loading);

    m->model = new QStandardItemModel(this);
    m->tree = openChartTree(QStringLiteral("groupTree"), m->model, 20, m->body);
    m->tree->setUniformRowHeights(true);
    m->body->addWidget(m->tree);
    layout->addWidget(m->body, 1);

    m->error = new QLabel(this);
    m->error->setObjectName(QStringLiteral("groupPickerError"));
    m->error->setProperty("role", "error");
    m->error->setTextFormat(Qt::PlainText);
    m->error->setWordWrap(true);
    m->error->hide();
    layout->addWidget(m->error);

    auto *buttons = new QHBoxLayout;
    m->addTop = _button(QStringLiteral("New top-level group"), QStringLiteral("newTopLevelGroupButton"), this);
    setGlyphIcon(m->addTop, Glyph::add, 18);
    m->addSub = _button(QStringLiteral("Add sub-group here"), QStringLiteral("addSubGroupButton"), this);
    m->renameButton = _button(QStringLiteral("Rename"), QStringLiteral("renameGroupButton"), this);
    buttons->addWidget(m->addTop);
    buttons->addStretch();
    buttons->addWidget(m->addSub);
    buttons->addWidget(m->renameButton);
    layout->addLayout(buttons);

    const auto chooseIndex = [this](const QModelIndex &index) {
        // A pick during a write would close the sheet before its result is known.
        if (!index.isValid() || m->busy)
            return;
        if (index.data(kindRole).toInt() == noGroupRow)
            choose({GroupChoice::Kind::noGroup, 0});
        else
            choose({GroupChoice::Kind::group, index.data(idRole).toLongLong()});
    };
    connect(m->tree, &QTreeView::clicked, this, chooseIndex);
    // One gesture can emit both signals, depending on the platform's activation setting. The
    // second call would run choose() again, but `reported` keeps `chosen` to one emission.
    connect(m->tree, &QTreeView::activated, this, chooseIndex);
    connect(m->tree, &QTreeView::customContextMenuRequested, this, &GroupPickerSheet::showRowMenu);
    // The selection model is created by setModel(), which openChartTree() has already called.
    // Later rebuilds clear the same model and do not replace it, so this connection lasts.
    connect(m->tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    connect(m->addTop, &QPushButton::clicked, this, [this] { _addGroup(std::nullopt); });
    connect(m->addSub, &QPushButton::clicked, this, [this] {
        if (const auto group = currentGroup())
            _addGroup(group);
    });
    connect(m->renameButton, &QPushButton::clicked, this, [this] {
        if (const auto group = currentGroup())
            _rename(*group);
    });

    updateButtons();
    _reload();
}

GroupPickerSheet::~GroupPickerSheet()
{
    // Runs while `m` still exists, since handlers that the children's signals reach read it.
    deleteChildrenFirst(this);
}

// Accepting, cancelling and Escape all end here, so the caller gets an answer in each case. The
// flag is set before the signal, so a handler that closes the sheet again causes no second report.
void GroupPickerSheet::done(int result)
{
    QDialog::done(result);
    if (!m->reported) {
        m->reported = true;
        emit chosen(m->choice);
    }
}

void GroupPickerSheet::choose(GroupChoice choice)
{
    // Must be stored first: accept() runs done() straight away, and that sends `m->choice`.
    m->choice = choice;
    accept();
}

// Reads the groups again. With `andSelect` the sheet closes with that group chosen and the tree is
// not redrawn; without it the tree is rebuilt.
void GroupPickerSheet::_reload(std::optional<int64_t> andSelect)
{
    whenDone(accountGroupsOfType(m->db, m->type), this, [this, andSelect](QFuture<std::vector<AccountGroup>> done) {
        // Checked before result(), which would rethrow the failure. The groups read earlier stay
        // in place.
        if (const auto error = failureOf(done)) {
            showFailure(error);
            return;
        }
        m->groups = done.result();
        m->loading = false;
        if (andSelect) {
            choose({GroupChoice::Kind::group, *andSelect});
            return;
        }
        showGroups();
    });
}

void GroupPickerSheet::showGroups()
{
    // Taken before clear(), which drops the current row. An id is kept because the items
    // themselves are deleted.
    const std::optional<int64_t> keep = currentGroup() ? std::optional<int64_t>(currentGroup()->id) : std::nullopt;
    m->model->clear();
    const QColor iconColor = palette().color(QPalette::PlaceholderText);
    auto *none = new QStandardItem(glyphIcon(Glyph::block, iconColor, 18), QStringLiteral("No group"));
    none->setEditable(false);
    none->setData(noGroupRow, kindRole);
    m->model->appendRow(none);
    // With a current group set, this stays null if that group is not among those read, and no row
    // is highlighted as the ledger's own.
    QStandardItem *selected = m->currentGroupId ? nullptr : none;
    QStandardItem *kept = nullptr;
    const std::vector<GroupNode> tree = buildGroupTree(m->groups);
    for (const GroupNode &node : tree)
        m->model->appendRow(_groupItem(node, 0, iconColor, m->currentGroupId, selected));
    if (keep) {
        const auto found = m->model->match(m->model->index(0, 0), idRole, QVariant::fromValue<qlonglong>(*keep), 1,
                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            kept = m->model->itemFromIndex(found.front());
    }
    m->tree->expandAll();
    if (selected)
        m->tree->selectionModel()->select(selected->index(), QItemSelectionModel::ClearAndSelect);
    // The highlight marks the ledger's group, the current row is where the cursor stands, and they
    // can differ. With the ledger in group 5 and the cursor on group 7 after a rename, NoUpdate
    // moves the cursor to 7 and leaves 5 highlighted. On first showing nothing is kept, so both
    // land on 5.
    QStandardItem *current = kept ? kept : (selected ? selected : none);
    m->tree->selectionModel()->setCurrentIndex(
        current->index(), selected == current ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    m->body->setCurrentWidget(m->tree);
    m->tree->setFocus();
    updateButtons();
}

// Returns a copy, which stays valid when the groups are read again. Empty for no current row, for
// "No group", and for an id not in `groups`.
std::optional<AccountGroup> GroupPickerSheet::currentGroup() const
{
    const QModelIndex index = m->tree->currentIndex();
    if (!index.isValid() || index.data(kindRole).toInt() != groupRow)
        return std::nullopt;
    const int64_t id = index.data(idRole).toLongLong();
    for (const AccountGroup &g : m->groups) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

void GroupPickerSheet::updateButtons()
{
    const bool onGroup = currentGroup().has_value();
    // Needs no current row, as a top-level group has no parent.
    m->addTop->setEnabled(!m->loading && !m->busy);
    m->addSub->setEnabled(onGroup && !m->busy);
    m->renameButton->setEnabled(onGroup && !m->busy);
}

void GroupPickerSheet::showRowMenu(const QPoint &at)
{
    const QModelIndex index = m->tree->indexAt(at);
    if (!index.isValid() || index.data(kindRole).toInt() != groupRow || m->busy)
        return;
    // Makes the row under the pointer current, so currentGroup() and the buttons refer to it. This
    // is not a click, so it does not choose the group.
    m->tree->setCurrentIndex(index);
    const auto group = currentGroup();
    if (!group)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("groupRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once and the action runs later, so each action holds its own copy of the
    // group.
    menu->addAction(QStringLiteral("Add sub-group here"), this, [this, g = *group] { _addGroup(g); });
    menu->addAction(QStringLiteral("Rename"), this, [this, g = *group] { _rename(g); });
    menu->popup(m->tree->viewport()->mapToGlobal(at));
}

void GroupPickerSheet::_addGroup(std::optional<AccountGroup> parent)
{
    if (m->busy)
        return;
    const QString title =
        parent ? QStringLiteral("New sub-group under ") + parent->name : QStringLiteral("New group");
    const std::optional<int64_t> parentId = parent ? std::optional<int64_t>(parent->id) : std::nullopt;
    // Returns before the user has answered; `busy` is set only once there is a name to write.
    _promptName(title, QString(), [this, parentId](std::optional<QString> answer) {
        if (!answer || answer->trimmed().isEmpty())
            return;
        m->busy = true;
        updateButtons();
        // The empty fourth argument is where _rename() passes the id of an existing group; here a
        // new one is made.
        whenDone(upsertAccountGroup(m->db, answer->trimmed(), m->type, std::nullopt, parentId), this,
                 [this](QFuture<int64_t> done) {
                     // Cleared on both outcomes, so after a failure the user can try again.
                     m->busy = false;
                     if (const auto error = failureOf(done)) {
                         showFailure(error);
                         return;
                     }
                     _reload(done.result());
                 });
    });
}

void GroupPickerSheet::_rename(const AccountGroup &group)
{
    if (m->busy)
        return;
    // The group is captured by value because the reference may no longer be valid when the answer
    // arrives.
    _promptName(QStringLiteral("Rename ") + group.name, group.name, [this, group](std::optional<QString> answer) {
        if (!answer)
            return;
        const QString name = answer->trimmed();
        // An unchanged name ends without a write: "Cash " against "Cash" counts as the same after
        // trimming.
        if (name.isEmpty() || name == group.name.trimmed())
            return;
        m->busy = true;
        updateButtons();
        whenDone(upsertAccountGroup(m->db, name, m->type, group.id), this, [this](QFuture<int64_t> done) {
            m->busy = false;
            if (const auto error = failureOf(done)) {
                showFailure(error);
                return;
            }
            // No id is passed, so the sheet stays open and showGroups() finds the renamed row
            // again by its id.
            _reload();
        });
    });
}

// Opens the prompt without waiting. `done` gets the text on Save and an empty optional on cancel,
// and trimming is left to the caller.
void GroupPickerSheet::_promptName(const QString &title, const QString &initial,
                                   std::function<void(std::optional<QString>)> done)
{
    TextPromptDialog::Options options;
    options.title = title;
    options.label = QStringLiteral("Name");
    options.initial = initial;
    options.acceptText = QStringLiteral("Save");
    // A blank name is refused in the prompt instead of closing it without a word.
    options.check = [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("Name: required") : QString();
    };
    auto *prompt = new TextPromptDialog(options, this);
    prompt->setObjectName(QStringLiteral("groupNamePrompt"));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    _plainTextLabels(prompt);
    prompt->field()->setMaxLength(kGroupNameMax);
    capitaliseWordsAsTyped(prompt->field());
    connect(prompt, &QDialog::finished, this, [prompt, done = std::move(done)](int result) {
        // The prompt deletes itself on close, but that deletion is deferred, so its value can
        // still be read here.
        done(result == QDialog::Accepted ? std::optional<QString>(prompt->value()) : std::nullopt);
    });
    prompt->open();
    prompt->field()->setFocus();
}

void GroupPickerSheet::showFailure(std::exception_ptr error)
{
    m->loading = false;
    m->error->setText(errorText(FailedAction::save, error));
    m->error->show();
    // True when the first read failed and the loading page is still up. The tree then holds just
    // "No group", which can still be chosen. After a failed write the tree is already showing and
    // is left as it is.
    if (m->body->currentWidget() != m->tree)
        showGroups();
    updateButtons();
}

// Sets up a tree whose branches the user cannot open or close. Code that fills the model must call
// expandAll() itself, or the child rows stay out of reach. The view does not take ownership of the
// model.
QTreeView *openChartTree(const QString &objectName, QAbstractItemModel *model, int indentation, QWidget *parent)
{
    auto *tree = new QTreeView(parent);
    tree->setObjectName(objectName);
    tree->setModel(model);
    tree->setHeaderHidden(true);
    tree->setIndentation(indentation);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setExpandsOnDoubleClick(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

// The sheet deletes itself once closed, so the returned pointer must not be used after that. The
// callback is tied to `over` and is not called once that widget is gone.
GroupPickerSheet *showGroupPickerSheet(QWidget *over, AppDatabase &db, AccountType type,
                                       std::optional<int64_t> currentGroupId,
                                       std::function<void(const GroupChoice &)> done)
{
    auto *sheet = new GroupPickerSheet(db, type, currentGroupId, over);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &GroupPickerSheet::chosen, over, [done = std::move(done)](const GroupChoice &choice) {
        // Calling an empty std::function would throw.
        if (done)
            done(choice);
    });
    sheet->open();
    return sheet;
}

GroupChoice GroupPickerSheet::choice() const { return m->choice; }
AccountType GroupPickerSheet::type() const { return m->type; }
