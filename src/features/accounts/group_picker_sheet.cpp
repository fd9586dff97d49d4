#include "features/accounts/group_picker_sheet.h"

#include "data/database/account_queries.h"
#include "data/database/app_database.h"
#include "features/auth/auth_widgets.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/spinner.h"
#include "features/common/text_fields.h"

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
enum RowKind { noGroupRow = 1, groupRow };

// The table keeps group names to 80 characters.
constexpr int kGroupNameMax = 80;

QPushButton *_button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

void _plainTextLabels(QWidget *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

QStandardItem *_groupItem(const GroupNode &node, int depth, const QColor &iconColor,
                          std::optional<int64_t> currentGroupId, QStandardItem *&selected)
{
    auto *item = new QStandardItem(glyphIcon(depth == 0 ? Glyph::folder : Glyph::subLevel, iconColor, 18),
                                   node.group.name);
    item->setEditable(false);
    item->setData(groupRow, kindRole);
    item->setData(QVariant::fromValue<qlonglong>(node.group.id), idRole);
    if (currentGroupId == node.group.id)
        selected = item;
    for (const GroupNode &child : node.children)
        item->appendRow(_groupItem(child, depth + 1, iconColor, currentGroupId, selected));
    return item;
}

} // namespace

GroupPickerSheet::GroupPickerSheet(AppDatabase &db, AccountType type, std::optional<int64_t> currentGroupId,
                                   QWidget *parent)
    : QDialog(parent), m_db(db), m_type(type), m_currentGroupId(currentGroupId)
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

    m_body = new QStackedWidget(this);
    auto *loading = makeLoadingPage(m_body, 200);
    m_body->addWidget(loading);

    m_model = new QStandardItemModel(this);
    m_tree = new QTreeView(m_body);
    m_tree->setObjectName(QStringLiteral("groupTree"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(20);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_body->addWidget(m_tree);
    layout->addWidget(m_body, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("groupPickerError"));
    m_error->setProperty("role", "error");
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_addTop = _button(QStringLiteral("New top-level group"), QStringLiteral("newTopLevelGroupButton"), this);
    setGlyphIcon(m_addTop, Glyph::add, 18);
    m_addSub = _button(QStringLiteral("Add sub-group here"), QStringLiteral("addSubGroupButton"), this);
    m_renameButton = _button(QStringLiteral("Rename"), QStringLiteral("renameGroupButton"), this);
    buttons->addWidget(m_addTop);
    buttons->addStretch();
    buttons->addWidget(m_addSub);
    buttons->addWidget(m_renameButton);
    layout->addLayout(buttons);

    const auto chooseIndex = [this](const QModelIndex &index) {
        if (!index.isValid() || m_busy)
            return;
        if (index.data(kindRole).toInt() == noGroupRow)
            choose({GroupChoice::Kind::noGroup, 0});
        else
            choose({GroupChoice::Kind::group, index.data(idRole).toLongLong()});
    };
    connect(m_tree, &QTreeView::clicked, this, chooseIndex);
    connect(m_tree, &QTreeView::activated, this, chooseIndex);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &GroupPickerSheet::showRowMenu);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    connect(m_addTop, &QPushButton::clicked, this, [this] { _addGroup(std::nullopt); });
    connect(m_addSub, &QPushButton::clicked, this, [this] {
        if (const auto group = currentGroup())
            _addGroup(group);
    });
    connect(m_renameButton, &QPushButton::clicked, this, [this] {
        if (const auto group = currentGroup())
            _rename(*group);
    });

    updateButtons();
    _reload();
}

void GroupPickerSheet::done(int result)
{
    QDialog::done(result);
    if (!m_reported) {
        m_reported = true;
        emit chosen(m_choice);
    }
}

void GroupPickerSheet::choose(GroupChoice choice)
{
    m_choice = choice;
    accept();
}

void GroupPickerSheet::_reload(std::optional<int64_t> andSelect)
{
    accountGroupsOfType(m_db, m_type)
        .then(this,
              [this, andSelect](QFuture<std::vector<AccountGroup>> done) {
                  if (const auto error = authui::failureOf(done)) {
                      showFailure(error);
                      return;
                  }
                  m_groups = done.result();
                  m_loading = false;
                  if (andSelect) {
                      choose({GroupChoice::Kind::group, *andSelect});
                      return;
                  }
                  showGroups();
              });
}

void GroupPickerSheet::showGroups()
{
    const std::optional<int64_t> keep = currentGroup() ? std::optional<int64_t>(currentGroup()->id) : std::nullopt;
    m_model->clear();
    const QColor iconColor = palette().color(QPalette::PlaceholderText);
    auto *none = new QStandardItem(glyphIcon(Glyph::block, iconColor, 18), QStringLiteral("No group"));
    none->setEditable(false);
    none->setData(noGroupRow, kindRole);
    m_model->appendRow(none);
    QStandardItem *selected = m_currentGroupId ? nullptr : none;
    QStandardItem *kept = nullptr;
    const std::vector<GroupNode> tree = buildGroupTree(m_groups);
    for (const GroupNode &node : tree)
        m_model->appendRow(_groupItem(node, 0, iconColor, m_currentGroupId, selected));
    if (keep) {
        const auto found = m_model->match(m_model->index(0, 0), idRole, QVariant::fromValue<qlonglong>(*keep), 1,
                                          Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            kept = m_model->itemFromIndex(found.front());
    }
    m_tree->expandAll();
    if (selected)
        m_tree->selectionModel()->select(selected->index(), QItemSelectionModel::ClearAndSelect);
    QStandardItem *current = kept ? kept : (selected ? selected : none);
    m_tree->selectionModel()->setCurrentIndex(current->index(), selected == current ? QItemSelectionModel::ClearAndSelect
                                                                                    : QItemSelectionModel::NoUpdate);
    m_body->setCurrentWidget(m_tree);
    m_tree->setFocus();
    updateButtons();
}

std::optional<AccountGroup> GroupPickerSheet::currentGroup() const
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid() || index.data(kindRole).toInt() != groupRow)
        return std::nullopt;
    const int64_t id = index.data(idRole).toLongLong();
    for (const AccountGroup &g : m_groups) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

void GroupPickerSheet::updateButtons()
{
    const bool onGroup = currentGroup().has_value();
    m_addTop->setEnabled(!m_loading && !m_busy);
    m_addSub->setEnabled(onGroup && !m_busy);
    m_renameButton->setEnabled(onGroup && !m_busy);
}

void GroupPickerSheet::showRowMenu(const QPoint &at)
{
    const QModelIndex index = m_tree->indexAt(at);
    if (!index.isValid() || index.data(kindRole).toInt() != groupRow || m_busy)
        return;
    m_tree->setCurrentIndex(index);
    const auto group = currentGroup();
    if (!group)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("groupRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Add sub-group here"), this, [this, g = *group] { _addGroup(g); });
    menu->addAction(QStringLiteral("Rename"), this, [this, g = *group] { _rename(g); });
    menu->popup(m_tree->viewport()->mapToGlobal(at));
}

void GroupPickerSheet::_addGroup(std::optional<AccountGroup> parent)
{
    if (m_busy)
        return;
    const QString title =
        parent ? QStringLiteral("New sub-group under ") + parent->name : QStringLiteral("New group");
    const std::optional<int64_t> parentId = parent ? std::optional<int64_t>(parent->id) : std::nullopt;
    _promptName(title, QString(), [this, parentId](std::optional<QString> answer) {
        if (!answer || answer->trimmed().isEmpty())
            return;
        m_busy = true;
        updateButtons();
        upsertAccountGroup(m_db, answer->trimmed(), m_type, std::nullopt, parentId)
            .then(this, [this](QFuture<int64_t> done) {
                m_busy = false;
                if (const auto error = authui::failureOf(done)) {
                    showFailure(error);
                    return;
                }
                _reload(done.result());
            });
    });
}

void GroupPickerSheet::_rename(const AccountGroup &group)
{
    if (m_busy)
        return;
    _promptName(QStringLiteral("Rename ") + group.name, group.name, [this, group](std::optional<QString> answer) {
        if (!answer)
            return;
        const QString name = answer->trimmed();
        if (name.isEmpty() || name == group.name.trimmed())
            return;
        m_busy = true;
        updateButtons();
        upsertAccountGroup(m_db, name, m_type, group.id).then(this, [this](QFuture<int64_t> done) {
            m_busy = false;
            if (const auto error = authui::failureOf(done)) {
                showFailure(error);
                return;
            }
            _reload();
        });
    });
}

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
        done(result == QDialog::Accepted ? std::optional<QString>(prompt->value()) : std::nullopt);
    });
    prompt->open();
    prompt->field()->setFocus();
}

void GroupPickerSheet::showFailure(std::exception_ptr error)
{
    m_loading = false;
    m_error->setText(errorText(FailedAction::save, error));
    m_error->show();
    if (m_body->currentWidget() != m_tree)
        showGroups();
    updateButtons();
}

GroupPickerSheet *showGroupPickerSheet(QWidget *over, AppDatabase &db, AccountType type,
                                       std::optional<int64_t> currentGroupId,
                                       std::function<void(const GroupChoice &)> done)
{
    auto *sheet = new GroupPickerSheet(db, type, currentGroupId, over);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &GroupPickerSheet::chosen, over, [done = std::move(done)](const GroupChoice &choice) {
        if (done)
            done(choice);
    });
    sheet->open();
    return sheet;
}
