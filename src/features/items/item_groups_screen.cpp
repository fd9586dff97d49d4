#include "features/items/item_groups_screen.h"

#include "data/database/app_database.h"
#include "data/database/item_group_queries.h"
#include "features/common/busy_button.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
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

QLabel *_text(const QString &text, QWidget *parent, const char *role = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role)
        label->setProperty("role", role);
    return label;
}

} // namespace

// ---- editor

ItemGroupEditorDialog::ItemGroupEditorDialog(AppDatabase &db, const auth::CurrentUser &user, const Clock &clock,
                                             std::optional<ItemGroup> existing, QWidget *parent)
    : QDialog(parent), m_db(db), m_user(user), m_clock(clock), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("itemGroupEditorDialog"));
    setWindowTitle(m_existing ? QStringLiteral("Edit group") : QStringLiteral("New group"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto *title = _text(windowTitle(), this, "heading");
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto *caption = new QLabel(QStringLiteral("Group name"), this);
    layout->addWidget(caption);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("groupNameField"));
    m_name->setPlaceholderText(QStringLiteral("Food"));
    m_name->setMaxLength(kGroupNameMax);
    caption->setBuddy(m_name);
    if (m_existing)
        m_name->setText(m_existing->name);
    layout->addWidget(m_name);

    m_save = addSaveCancelRow(this, layout);
    // Enter in the name does not save: neither button is a default one.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &ItemGroupEditorDialog::save);
    m_name->setFocus();
}

void ItemGroupEditorDialog::save()
{
    if (m_save->isBusy())
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        reject();
        return;
    }
    if (!m_user.can(auth::Permission::manageItems)) {
        showMessage(parentWidget() ? parentWidget() : this, manageItemsRefusal());
        return;
    }
    m_save->setBusy(true);
    const std::optional<QString> id = m_existing ? std::optional<QString>(m_existing->id) : std::nullopt;
    upsertItemGroup(m_db, m_clock, id, name)
        .then(this,
              [this](const QString &savedId) {
                  m_save->setBusy(false);
                  emit saved(savedId);
                  accept();
              })
        .onFailed(this, [this](const std::exception &error) {
            m_save->setBusy(false);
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

ItemGroupsScreen::ItemGroupsScreen(AppDatabase &db, auth::CurrentUser &user, const Clock &clock,
                                   std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user), m_clock(clock)
{
    setObjectName(QStringLiteral("itemGroupsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Item Groups"), this);
    if (close)
        bar->addBackButton(close);
    m_addButton = new QPushButton(QStringLiteral("Group"), bar);
    m_addButton->setObjectName(QStringLiteral("addGroupButton"));
    m_addButton->setProperty("filled", true);
    m_addButton->setToolTip(QStringLiteral("Add a group"));
    setGlyphIcon(m_addButton, Glyph::add, 18, QPalette::HighlightedText);
    bar->addTrailing(m_addButton);
    layout->addWidget(bar);
    connect(m_addButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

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
    infoRow->addWidget(_text(kInfoText, info), 1);
    column->addWidget(info);

    m_readOnlyNote = _text(manageItemsRefusal() + QLatin1Char('.'), page, "secondary");
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    column->addWidget(m_readOnlyNote);

    m_empty = _text(QStringLiteral("No groups added yet"), page, "secondary");
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    m_cards = new QWidget(page);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    column->addWidget(m_cards);
    column->addStretch();
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);

    connect(&m_user, &auth::CurrentUser::changed, this, [this] {
        applyRights();
        rebuild();
    });
    applyRights();
    rebuild();
    m_groupsWatch = watchItemGroups(m_db, this, [this](const std::vector<ItemGroup> &groups) {
        if (groups == m_groups)
            return;
        m_groups = groups;
        rebuild();
    });
    m_mapWatch = watchItemGroupMap(m_db, this, [this](const ItemIdMap &map) {
        if (map == m_map)
            return;
        m_map = map;
        rebuild();
    });
    m_addButton->setFocus();
}

ItemGroupsScreen::~ItemGroupsScreen()
{
    m_groupsWatch.cancel();
    m_mapWatch.cancel();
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
    return m_user.can(auth::Permission::manageItems);
}

void ItemGroupsScreen::applyRights()
{
    m_addButton->setVisible(allowed());
    m_readOnlyNote->setVisible(!allowed());
}

void ItemGroupsScreen::rebuild()
{
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A card's own button may be running the handler that rebuilds the list.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_empty->setVisible(m_groups.empty());
    const bool canEdit = allowed();
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const ItemGroup group = m_groups[i];
        auto *card = new QFrame(m_cards);
        card->setObjectName(QStringLiteral("groupCard%1").arg(i));
        card->setProperty("card", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = _text(group.name, card);
        name->setObjectName(QStringLiteral("groupName"));
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        auto *count = _text(countText(group, m_map), card, "secondary");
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
        m_cardsLayout->addWidget(card);
    }
    emit shown();
}

void ItemGroupsScreen::openEditor(const std::optional<ItemGroup> &group)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    showItemGroupEditor(this, m_db, m_user, m_clock, group);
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
    deleteItemGroup(m_db, group.id).onFailed(this, [this](const std::exception &error) {
        showMessage(this, errorText(FailedAction::remove, error));
    });
}
