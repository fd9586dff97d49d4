#include "features/items/item_groups_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/app_database.h"
#include "data/database/item_group_queries.h"
#include "features/common/busy_button.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kGroupNameMax = 60;

const QString kInfoText = QStringLiteral(
    "Group stock items into categories — Food, Stationery, Hardware, and so on. Pick a group on the item's own "
    "form; the stock register can then be viewed one group at a time.");

} // namespace

// ---- editor

struct ItemGroupEditorDialog::Parts
{
    AppDatabase &db;
    const auth::CurrentUser &user;
    const Clock &clock;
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

ItemGroupEditorDialog::~ItemGroupEditorDialog()
{
    deleteChildrenFirst(this);
}

void ItemGroupEditorDialog::save()
{
    if (m->save->isBusy())
        return;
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
    const std::optional<QString> id = m->existing ? std::optional<QString>(m->existing->id) : std::nullopt;
    onResult(
        upsertItemGroup(m->db, m->clock, id, name), this,
        [this](const QString &savedId) {
            m->save->setBusy(false);
            emit saved(savedId);
            accept();
        },
        [this](std::exception_ptr error) {
            m->save->setBusy(false);
            showMessage(parentWidget() ? parentWidget() : this, errorText(FailedAction::save, error));
        });
}

ItemGroupEditorDialog *showItemGroupEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                           const Clock &clock, std::optional<ItemGroup> existing,
                                           std::function<void(const QString &groupId)> onSaved)
{
    auto *dialog = new ItemGroupEditorDialog(db, user, clock, std::move(existing), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (onSaved)
        QObject::connect(dialog, &ItemGroupEditorDialog::saved, dialog, std::move(onSaved));
    dialog->open();
    return dialog;
}

// ---- screen

struct ItemGroupsScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    const Clock &clock;
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle mapWatch{};
    std::vector<ItemGroup> groups{};
    ItemIdMap map{};
    QPushButton *addButton{};
    QLabel *readOnlyNote{};
    QLabel *empty{};
    QWidget *cards{};
    QVBoxLayout *cardsLayout{};
};

ItemGroupsScreen::ItemGroupsScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m(new Parts{.db = context.database(), .user = context.currentUser(), .clock = context.clock()})
{
    setObjectName(QStringLiteral("itemGroupsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Item Groups"), this);
    if (close)
        bar->addBackButton(close);
    m->addButton = new QPushButton(QStringLiteral("Group"), bar);
    m->addButton->setObjectName(QStringLiteral("addGroupButton"));
    m->addButton->setProperty("filled", true);
    m->addButton->setToolTip(QStringLiteral("Add a group"));
    setGlyphIcon(m->addButton, Glyph::add, 18, QPalette::HighlightedText);
    bar->addTrailing(m->addButton);
    layout->addWidget(bar);
    connect(m->addButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("groupsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    auto *info = new QFrame(page);
    info->setObjectName(QStringLiteral("groupsInfoCard"));
    info->setProperty("banner", true);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 10, 14, 10);
    infoRow->addWidget(makeGlyphLabel(Glyph::info, palette().color(QPalette::WindowText), 20, info), 0, Qt::AlignTop);
    infoRow->addWidget(wrappedLabel(kInfoText, info), 1);
    column->addWidget(info);

    m->readOnlyNote = wrappedLabel(manageItemsRefusal() + QLatin1Char('.'), page, "secondary");
    m->readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    column->addWidget(m->readOnlyNote);

    m->empty = wrappedLabel(QStringLiteral("No groups added yet"), page, "secondary");
    m->empty->setObjectName(QStringLiteral("emptyText"));
    m->empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m->empty);

    m->cards = new QWidget(page);
    m->cardsLayout = new QVBoxLayout(m->cards);
    m->cardsLayout->setContentsMargins(0, 0, 0, 0);
    m->cardsLayout->setSpacing(8);
    column->addWidget(m->cards);
    column->addStretch();
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);

    connect(&m->user, &auth::CurrentUser::changed, this, [this] {
        applyRights();
        rebuild();
    });
    applyRights();
    rebuild();
    m->groupsWatch = watchItemGroups(m->db, this, [this](const std::vector<ItemGroup> &groups) {
        if (groups == m->groups)
            return;
        m->groups = groups;
        rebuild();
    });
    m->mapWatch = watchItemGroupMap(m->db, this, [this](const ItemIdMap &map) {
        if (map == m->map)
            return;
        m->map = map;
        rebuild();
    });
    m->addButton->setFocus();
}

ItemGroupsScreen::~ItemGroupsScreen()
{
    m->groupsWatch.cancel();
    m->mapWatch.cancel();
    deleteChildrenFirst(this);
}

QString ItemGroupsScreen::countText(const ItemGroup &group, const ItemIdMap &map)
{
    qsizetype count = 0;
    for (const auto &[item, groupId] : map.entries())
        count += groupId == group.id ? 1 : 0;
    return QString::number(count) + QStringLiteral(" item(s)");
}

bool ItemGroupsScreen::allowed() const
{
    return m->user.can(auth::Permission::manageItems);
}

void ItemGroupsScreen::applyRights()
{
    m->addButton->setVisible(allowed());
    m->readOnlyNote->setVisible(!allowed());
}

void ItemGroupsScreen::rebuild()
{
    while (QLayoutItem *item = m->cardsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A card's own button may be running the handler that rebuilds the list.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m->empty->setVisible(m->groups.empty());
    const bool canEdit = allowed();
    for (size_t i = 0; i < m->groups.size(); ++i) {
        const ItemGroup group = m->groups[i];
        auto *card = new QFrame(m->cards);
        card->setObjectName(QStringLiteral("groupCard%1").arg(i));
        card->setProperty("card", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = wrappedLabel(group.name, card);
        name->setObjectName(QStringLiteral("groupName"));
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        auto *count = wrappedLabel(countText(group, m->map), card, "secondary");
        count->setObjectName(QStringLiteral("groupCount"));
        texts->addWidget(name);
        texts->addWidget(count);
        row->addLayout(texts, 1);
        const auto action = [&](Glyph glyph, const QString &objectName, const QString &tip) {
            auto *b = new QToolButton(card);
            b->setObjectName(objectName);
            b->setToolTip(tip);
            b->setAccessibleName(tip + QLatin1Char(' ') + group.name);
            setGlyphIcon(b, glyph, 20, glyph == Glyph::remove ? QPalette::PlaceholderText : QPalette::Highlight);
            b->setVisible(canEdit);
            row->addWidget(b);
            return b;
        };
        connect(action(Glyph::rename, QStringLiteral("editGroupButton"), QStringLiteral("Edit")), &QToolButton::clicked,
                this, [this, group] { openEditor(group); });
        connect(action(Glyph::remove, QStringLiteral("deleteGroupButton"), QStringLiteral("Delete")),
                &QToolButton::clicked, this, [this, group] { _delete(group); });
        m->cardsLayout->addWidget(card);
    }
    emit shown();
}

void ItemGroupsScreen::openEditor(const std::optional<ItemGroup> &group)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    showItemGroupEditor(this, m->db, m->user, m->clock, group);
}

void ItemGroupsScreen::_delete(const ItemGroup &group)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    if (!confirm(this, QStringLiteral("Delete \"") + group.name + QStringLiteral("\"?"),
                 QStringLiteral("Items in this group are not deleted — they just go back to having no group."),
                 QStringLiteral("Delete"), true))
        return;
    onResult(
        deleteItemGroup(m->db, group.id), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}

QLineEdit *ItemGroupEditorDialog::nameField() const { return m->name; }
