#include "features/items/unit_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "services/auth/current_user.h"
#include "data/database/app_database.h"
#include "data/database/unit_queries.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/items/unit_editor_dialog.h"
#include "features/common/spinner.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString _tipText = QStringLiteral(
    "The short code is what prints on the bill. The UQC next to it is the government code used in the GSTR-1 HSN "
    "summary — pick the closest match.");

} // namespace

void UnitTableModel::setUnits(std::vector<Unit> units)
{
    beginResetModel();
    m_units = std::move(units);
    endResetModel();
}

void UnitTableModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    if (!m_units.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int UnitTableModel::rowOf(const QString &code) const
{
    for (size_t i = 0; i < m_units.size(); ++i) {
        if (m_units[i].code == code)
            return static_cast<int>(i);
    }
    return -1;
}

int UnitTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_units.size());
}

int UnitTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant UnitTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Unit &unit = unitAt(index.row());
    switch (index.column()) {
    case codeColumn:
        if (role == Qt::DisplayRole)
            return unit.code;
        if (role == Qt::FontRole) {
            QFont font = QApplication::font();
            font.setWeight(QFont::DemiBold);
            return font;
        }
        break;
    case nameColumn:
        if (role == Qt::DisplayRole)
            return unit.name;
        if (role == Qt::ForegroundRole && !unit.active)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        break;
    case uqcColumn:
        if (role == Qt::DisplayRole)
            return unit.active ? unit.uqc : unit.uqc + QStringLiteral(" · off");
        if (role == Qt::ForegroundRole)
            return QApplication::palette().color(QPalette::PlaceholderText);
        break;
    case activeColumn:
        if (role == Qt::CheckStateRole)
            return unit.active ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole)
            return unit.active ? QStringLiteral("On: offered on item forms") : QStringLiteral("Off");
        break;
    case deleteColumn:
        if (role == Qt::DecorationRole && m_editable)
            return glyphIcon(Glyph::remove, QApplication::palette().color(QPalette::PlaceholderText), 18);
        if (role == Qt::ToolTipRole && m_editable)
            return QStringLiteral("Delete");
        break;
    default:
        break;
    }
    if (role == Qt::AccessibleTextRole && index.column() == deleteColumn)
        return QStringLiteral("Delete ") + unit.code;
    return {};
}

QVariant UnitTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case codeColumn:
        return QStringLiteral("Code");
    case nameColumn:
        return QStringLiteral("Name");
    case uqcColumn:
        return QStringLiteral("GST unit code (UQC)");
    case activeColumn:
        return QStringLiteral("Active");
    default:
        return QString();
    }
}

Qt::ItemFlags UnitTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == activeColumn && m_editable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool UnitTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != activeColumn || role != Qt::CheckStateRole || !m_editable)
        return false;
    Unit &unit = m_units.at(static_cast<size_t>(index.row()));
    const bool active = value.toInt() == Qt::Checked;
    if (unit.active == active)
        return false;
    // Shown at once; the watched list confirms it when the write lands.
    unit.active = active;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount_ - 1));
    emit activeToggled(unit.id, active);
    return true;
}

struct UnitListScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    sql::WatchHandle watch{};
    UnitTableModel *model{};
    QPushButton *addButton{};
    QStackedWidget *body{};
    QWidget *loadingPage{};
    QWidget *listPage{};
    QLabel *readOnlyNote{};
    QTableView *table{};
};

UnitListScreen::UnitListScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m(new Parts{.db = context.database(), .user = context.currentUser()})
{
    setObjectName(QStringLiteral("unitListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new TitleBar(QStringLiteral("Units"), this);
    if (close) {
        titleBar->addBackButton(close);
    }
    m->addButton = new QPushButton(QStringLiteral("Unit"), titleBar);
    m->addButton->setObjectName(QStringLiteral("addUnitButton"));
    m->addButton->setProperty("filled", true);
    setGlyphIcon(m->addButton, Glyph::add, 18, QPalette::HighlightedText);
    m->addButton->setToolTip(QStringLiteral("Add a unit"));
    titleBar->addTrailing(m->addButton);
    layout->addWidget(titleBar);
    connect(m->addButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    m->body = new QStackedWidget(this);
    layout->addWidget(m->body, 1);

    m->loadingPage = makeLoadingPage(m->body);
    m->body->addWidget(m->loadingPage);

    m->listPage = new QWidget(m->body);
    auto *listLayout = new QVBoxLayout(m->listPage);
    listLayout->setContentsMargins(16, 12, 16, 12);
    listLayout->setSpacing(10);
    listLayout->addWidget(new FirstTimeTip(m->db, QStringLiteral("units"), _tipText, Glyph::info, m->listPage));
    m->readOnlyNote = new QLabel(manageItemsRefusal() + QLatin1Char('.'), m->listPage);
    m->readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    m->readOnlyNote->setProperty("role", "secondary");
    m->readOnlyNote->setTextFormat(Qt::PlainText);
    listLayout->addWidget(m->readOnlyNote);

    m->model = new UnitTableModel(this);
    m->table = new QTableView(m->listPage);
    m->table->setObjectName(QStringLiteral("unitTable"));
    m->table->setModel(m->model);
    m->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m->table->setSelectionMode(QAbstractItemView::SingleSelection);
    m->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->table->setShowGrid(false);
    m->table->setAlternatingRowColors(true);
    m->table->setWordWrap(false);
    m->table->verticalHeader()->hide();
    m->table->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *header = m->table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(UnitTableModel::codeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(UnitTableModel::nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(UnitTableModel::uqcColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(UnitTableModel::activeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(UnitTableModel::deleteColumn, QHeaderView::Fixed);
    header->resizeSection(UnitTableModel::codeColumn, 90);
    header->resizeSection(UnitTableModel::activeColumn, 70);
    header->resizeSection(UnitTableModel::deleteColumn, 44);
    listLayout->addWidget(m->table, 1);
    m->body->addWidget(m->listPage);

    connect(m->model, &UnitTableModel::activeToggled, this, &UnitListScreen::setActive);
    connect(m->table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == UnitTableModel::deleteColumn)
            deleteRow(index.row());
    });
    connect(m->table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.column() != UnitTableModel::deleteColumn && index.column() != UnitTableModel::activeColumn)
            openEditor(m->model->unitAt(index.row()));
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m->table);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m->table->currentIndex().isValid())
            deleteRow(m->table->currentIndex().row());
    });

    connect(&m->user, &auth::CurrentUser::changed, this, &UnitListScreen::applyRights);
    applyRights();
    m->body->setCurrentWidget(m->loadingPage);
    m->watch = watchUnits(m->db, this, false, [this](const std::vector<Unit> &units) { showUnits(units); });
}

UnitListScreen::~UnitListScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

bool UnitListScreen::allowed() const
{
    return m->user.can(auth::Permission::manageItems);
}

void UnitListScreen::applyRights()
{
    const bool canManage = allowed();
    m->addButton->setVisible(canManage);
    m->readOnlyNote->setVisible(!canManage);
    m->model->setEditable(canManage);
    m->table->setColumnHidden(UnitTableModel::deleteColumn, !canManage);
}

void UnitListScreen::showUnits(const std::vector<Unit> &units)
{
    const QString current =
        m->table->currentIndex().isValid() ? m->model->unitAt(m->table->currentIndex().row()).code : QString();
    m->model->setUnits(units);
    if (const int row = m->model->rowOf(current); row >= 0)
        m->table->setCurrentIndex(m->model->index(row, UnitTableModel::codeColumn));
    // The list may be empty once every unit is deleted; that is shown as an empty table, not as loading.
    if (m->body->currentWidget() == m->loadingPage) {
        m->body->setCurrentWidget(m->listPage);
        m->table->setFocus();
        if (m->model->rowCount() > 0)
            m->table->setCurrentIndex(m->model->index(0, UnitTableModel::codeColumn));
    }
}

void UnitListScreen::openEditor(const std::optional<Unit> &unit)
{
    if (!allowed()) {
        if (!unit)
            showMessage(this, manageItemsRefusal());
        return;
    }
    showUnitEditor(this, m->db, m->user, unit, [this](const QString &code) {
        if (const int row = m->model->rowOf(code); row >= 0)
            m->table->setCurrentIndex(m->model->index(row, UnitTableModel::codeColumn));
    });
}

void UnitListScreen::setActive(int64_t unitId, bool active)
{
    if (!allowed())
        return;
    UnitsChanges changes;
    changes.active = active;
    // A refused switch is said in the message bar; the watched list keeps showing the stored state.
    onResult(
        upsertUnit(m->db, changes, unitId), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

void UnitListScreen::deleteRow(int row)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    const int64_t id = m->model->unitAt(row).id;
    onResult(
        deleteUnit(m->db, id), this,
        [this](const std::optional<QString> &refusal) {
            if (refusal)
                showMessage(this, *refusal, MessageBar::kDefaultMs);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}

UnitTableModel *UnitListScreen::model() const { return m->model; }
