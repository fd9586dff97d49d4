/*
 * Shows the item groups of a company with their item counts, and lets a user with the right add,
 * rename and delete them. Two watches deliver the groups and the item-to-group map; rows are drawn
 * from both, and a write does not touch the rows itself but comes back through the watches. The
 * editor is a separate dialog that writes one group and reports its id. Rights are asked again
 * right before a change, because they can change while the screen or the dialog is open.
 */
#include "features/items/item_groups_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/items/item_group_queries.h"
#include "features/common/busy_button.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Enforced by the name field while typing; save() does not check the length again.
constexpr int kGroupNameMax = 60;

const QString kInfoText = QStringLiteral(
    "Group stock items into categories — Food, Stationery, Hardware, and so on. Pick a group on the item's own "
    "form; the stock register can then be viewed one group at a time.");

} // namespace

// ---- editor

struct ItemGroupEditorDialog::Parts
{
    // The database, user and clock are held by reference, so they have to outlive the dialog.
    AppDatabase &db;
    const auth::CurrentUser &user;
    const Clock &clock;
    // None for a new group; otherwise its id decides which group save() renames.
    std::optional<ItemGroup> existing;
    QLineEdit *name{};
    BusyButton *save{};
};

ItemGroupEditorDialog::ItemGroupEditorDialog(AppDatabase &db, const auth::CurrentUser &user, const Clock &clock,
                                             std::optional<ItemGroup> existing, QWidget *parent)
    : QDialog(parent), m(new Parts{.db = db, .user = user, .clock = clock, .existing = std::move(existing)})
{
    setObjectName(QStringLiteral("itemGroupEditorDialog"));
    setWindowTitle(m->existing ? QStringLiteral("Edit group") : QStringLiteral("New group"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto *title = wrappedLabel(windowTitle(), this, "heading");
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto *caption = new QLabel(QStringLiteral("Group name"), this);
    layout->addWidget(caption);
    m->name = new QLineEdit(this);
    m->name->setObjectName(QStringLiteral("groupNameField"));
    m->name->setPlaceholderText(QStringLiteral("Food"));
    m->name->setMaxLength(kGroupNameMax);
    caption->setBuddy(m->name);
    if (m->existing)
        m->name->setText(m->existing->name);
    layout->addWidget(m->name);

    m->save = addSaveCancelRow(this, layout);
    // Enter in the name does not save: neither button is a default one.
    m->save->setAutoDefault(false);
    connect(m->save, &QPushButton::clicked, this, &ItemGroupEditorDialog::save);
    m->name->setFocus();
}

// Deletes the child widgets while `m` still exists. Left to the base class, they would go after
// `m`, and a handler they trigger could read freed Parts.
ItemGroupEditorDialog::~ItemGroupEditorDialog()
{
    deleteChildrenFirst(this);
}

// Checks run in a fixed order: a running save, a blank name, then the right to manage items. A
// blank name therefore closes the dialog even for a user without the right.
void ItemGroupEditorDialog::save()
{
    // A second click while the first write is running would add a new group twice, since neither
    // call has an id yet.
    if (m->save->isBusy())
        return;
    // Spaces around the name are dropped before the test and the write: "  Food " is saved as
    // "Food", and "   " counts as blank.
    const QString name = m->name->text().trimmed();
    if (name.isEmpty()) {
        reject();
        return;
    }
    if (!m->user.can(auth::Permission::manageItems)) {
        showMessage(parentWidget() ? parentWidget() : this, manageItemsRefusal());
        return;
    }
    m->save->setBusy(true);
    // Without an id the write makes a new group; with one it changes the name of that group, so
    // items mapped to the id stay in it.
    const std::optional<QString> id = m->existing ? std::optional<QString>(m->existing->id) : std::nullopt;
    onResult(
        upsertItemGroup(m->db, m->clock, id, name), this,
        [this](const QString &savedId) {
            m->save->setBusy(false);
            // Sent before accept(), so a listener gets the id while the dialog is still open.
            emit saved(savedId);
            accept();
        },
        [this](std::exception_ptr error) {
            // The dialog stays open with the typed name, and Save can be pressed again.
            m->save->setBusy(false);
            showMessage(parentWidget() ? parentWidget() : this, errorText(FailedAction::save, error));
        });
}

// Returns at once, since open() does not wait for the user. The dialog deletes itself on closing,
// so the returned pointer must not be kept beyond that.
ItemGroupEditorDialog *showItemGroupEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                           const Clock &clock, std::optional<ItemGroup> existing,
                                           std::function<void(const QString &groupId)> onSaved)
{
    auto *dialog = new ItemGroupEditorDialog(db, user, clock, std::move(existing), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty std::function is not connected, because calling it on `saved` would throw.
    if (onSaved)
        QObject::connect(dialog, &ItemGroupEditorDialog::saved, dialog, std::move(onSaved));
    dialog->open();
    return dialog;
}

// ---- screen

struct ItemGroupsScreen::Parts
{
    const Clock &clock;
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle mapWatch{};
    std::vector<ItemGroup> groups{};
    ItemIdMap map{};
    // Set with the first value of each watch. An empty list or map can be a real answer, so
    // emptiness alone cannot tell whether it has arrived.
    bool groupsIn = false;
    bool mapIn = false;
    RowList *list{};
};

ItemGroupsScreen::ItemGroupsScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : ItemMasterPage(QStringLiteral("Item Groups"), std::move(close), context, parent),
      m(new Parts{.clock = context.clock()})
{
    setObjectName(QStringLiteral("itemGroupsScreen"));
    connect(addButton(QStringLiteral("Group"), QStringLiteral("addGroupButton"), QStringLiteral("Add a group")),
            &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto *info = new QFrame(content);
    info->setObjectName(QStringLiteral("groupsInfoCard"));
    info->setProperty("banner", true);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 10, 14, 10);
    infoRow->addWidget(makeGlyphLabel(Glyph::info, palette().color(QPalette::WindowText), 20, info), 0, Qt::AlignTop);
    infoRow->addWidget(wrappedLabel(kInfoText, info), 1);
    column->addWidget(info);
    column->addWidget(readOnlyNote(content));
    m->list = new RowList(QStringLiteral("groupList"), QStringLiteral("No groups added yet"), content);
    m->list->onOpen([this](int row) {
        // Rows are added in the order of `groups`, so the row number is an index into it. A
        // read-only user is stopped here silently, before mayChange() is asked.
        if (allowed() && row >= 0 && row < int(m->groups.size()))
            openEditor(m->groups[size_t(row)]);
    });
    column->addWidget(m->list, 1);
    setContent(content);
    watchWith([this] { watch(); }, [this] { stopWatching(); });
}

ItemGroupsScreen::~ItemGroupsScreen()
{
    // Cancelled first, so that no late value rebuilds a list that is being deleted.
    stopWatching();
    deleteChildrenFirst(this);
}

// The groups and the map; the rows show once both are in. A failed read ends both and says why, with Retry.
void ItemGroupsScreen::watch()
{
    const auto failed = readFailed();
    // A value replaces the one held and rebuilds the rows; an equal one changes nothing once they show.
    const auto keep = [this](auto &held, bool &in) {
        // The captured references point at fields of `m`, not at locals, so they remain valid
        // after watch() returns for as long as Parts lives.
        return [this, &held, &in](const auto &value) {
            in = true;
            // The state matters as well as the value: a company without groups delivers an empty
            // list, equal to the one held from the start, and must still reach rebuild() to leave
            // the loading or error view.
            if (value == held && state() == State::content)
                return;
            held = value;
            rebuild();
        };
    };
    m->groupsWatch = watchItemGroups(database(), this, keep(m->groups, m->groupsIn), failed);
    m->mapWatch = watchItemGroupMap(database(), this, keep(m->map, m->mapIn), failed);
}

void ItemGroupsScreen::stopWatching()
{
    m->groupsWatch.cancel();
    m->mapWatch.cancel();
}

// Walks the whole map once per group. With items 1 and 3 mapped to "a" and item 2 to "b", group
// "a" gives "2 item(s)"; a group that no entry names gives "0 item(s)".
QString ItemGroupsScreen::countText(const ItemGroup &group, const ItemIdMap &map)
{
    qsizetype count = 0;
    for (const auto &[item, groupId] : map.entries())
        count += groupId == group.id ? 1 : 0;
    return QString::number(count) + QStringLiteral(" item(s)");
}

void ItemGroupsScreen::rightsChanged()
{
    // Button visibility is fixed when a row is made, so new rights need new rows. Before both
    // reads are in this does nothing.
    rebuild();
}

void ItemGroupsScreen::rebuild()
{
    // Drawing the groups before the map has arrived would show each of them with 0 items.
    if (!m->groupsIn || !m->mapIn)
        return;
    showFirstContent(m->list->list());
    m->list->showRows([this] {
        for (size_t i = 0; i < m->groups.size(); ++i)
            m->list->addRow(groupRow(m->groups[i], int(i)), int64_t(i));
    });
    emit shown();
}

// The group's name over its count, and its edit and delete buttons for a user who may manage items.
QWidget *ItemGroupsScreen::groupRow(const ItemGroup &group, int index)
{
    const bool canEdit = allowed();
    const auto action = [&](Glyph glyph, const QString &objectName, const QString &tip) {
        auto *b = new QToolButton;
        b->setObjectName(objectName);
        b->setToolTip(tip);
        b->setAccessibleName(tip + QLatin1Char(' ') + group.name);
        setGlyphIcon(b, glyph, 20, glyph == Glyph::remove ? QPalette::PlaceholderText : QPalette::Highlight);
        return b;
    };
    QToolButton *edit = action(Glyph::rename, QStringLiteral("editGroupButton"), QStringLiteral("Edit"));
    QToolButton *remove = action(Glyph::remove, QStringLiteral("deleteGroupButton"), QStringLiteral("Delete"));
    // The handlers hold a copy of the group, because `groups` is replaced as a whole when a new
    // value arrives.
    connect(edit, &QToolButton::clicked, this, [this, group] { openEditor(group); });
    connect(remove, &QToolButton::clicked, this, [this, group] { _delete(group); });
    QLabel *name = nullptr;
    QLabel *count = nullptr;
    QWidget *row = listRow(nullptr, group.name, countText(group, m->map), {edit, remove}, &name, &count);
    row->setObjectName(QStringLiteral("groupCard%1").arg(index));
    name->setObjectName(QStringLiteral("groupName"));
    count->setObjectName(QStringLiteral("groupCount"));
    // Only once they are in their row: a widget shown without a parent would open a window of its own.
    edit->setVisible(canEdit);
    remove->setVisible(canEdit);
    return row;
}

void ItemGroupsScreen::openEditor(const std::optional<ItemGroup> &group)
{
    // No `onSaved` is passed: the new or renamed group reaches the list through the groups watch.
    if (mayChange())
        showItemGroupEditor(this, database(), user(), m->clock, group);
}

void ItemGroupsScreen::_delete(const ItemGroup &group)
{
    // Asked before the confirmation, so a user without the right is not questioned about a
    // deletion that cannot happen.
    if (!mayChange())
        return;
    if (!confirm(this, QStringLiteral("Delete \"") + group.name + QStringLiteral("\"?"),
                 QStringLiteral("Items in this group are not deleted — they just go back to having no group."),
                 QStringLiteral("Delete"), true))
        return;
    // Success needs no handling here, as the watch delivers the shorter list; only a failure is
    // told to the user.
    onResult(
        deleteItemGroup(database(), group.id), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}

QLineEdit *ItemGroupEditorDialog::nameField() const
{
    return m->name;
}
