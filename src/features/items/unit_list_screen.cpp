#include "features/items/unit_list_screen.h"

#include "services/auth/current_user.h"
#include "data/database/app_database.h"
#include "data/database/unit_queries.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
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

UnitListScreen::UnitListScreen(AppDatabase &db, auth::CurrentUser &user, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user)
{
    setObjectName(QStringLiteral("unitListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new TitleBar(QStringLiteral("Units"), this);
    if (close) {
        titleBar->addBackButton(close);
    }
    m_addButton = new QPushButton(QStringLiteral("Unit"), titleBar);
    m_addButton->setObjectName(QStringLiteral("addUnitButton"));
    m_addButton->setProperty("filled", true);
    setGlyphIcon(m_addButton, Glyph::add, 18, QPalette::HighlightedText);
    m_addButton->setToolTip(QStringLiteral("Add a unit"));
    titleBar->addTrailing(m_addButton);
    layout->addWidget(titleBar);
    connect(m_addButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_loadingPage = makeLoadingPage(m_body);
    m_body->addWidget(m_loadingPage);

    m_listPage = new QWidget(m_body);
    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(16, 12, 16, 12);
    listLayout->setSpacing(10);
    listLayout->addWidget(new FirstTimeTip(m_db, QStringLiteral("units"), _tipText, Glyph::info, m_listPage));
    m_readOnlyNote = new QLabel(manageItemsRefusal() + QLatin1Char('.'), m_listPage);
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    m_readOnlyNote->setProperty("role", "secondary");
    m_readOnlyNote->setTextFormat(Qt::PlainText);
    listLayout->addWidget(m_readOnlyNote);

    m_model = new UnitTableModel(this);
    m_table = new QTableView(m_listPage);
    m_table->setObjectName(QStringLiteral("unitTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(UnitTableModel::codeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(UnitTableModel::nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(UnitTableModel::uqcColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(UnitTableModel::activeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(UnitTableModel::deleteColumn, QHeaderView::Fixed);
    header->resizeSection(UnitTableModel::codeColumn, 90);
    header->resizeSection(UnitTableModel::activeColumn, 70);
    header->resizeSection(UnitTableModel::deleteColumn, 44);
    listLayout->addWidget(m_table, 1);
    m_body->addWidget(m_listPage);

    connect(m_model, &UnitTableModel::activeToggled, this, &UnitListScreen::setActive);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == UnitTableModel::deleteColumn)
            deleteRow(index.row());
    });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.column() != UnitTableModel::deleteColumn && index.column() != UnitTableModel::activeColumn)
            openEditor(m_model->unitAt(index.row()));
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_table);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (m_table->currentIndex().isValid())
            deleteRow(m_table->currentIndex().row());
    });

    connect(&m_user, &auth::CurrentUser::changed, this, &UnitListScreen::applyRights);
    applyRights();
    m_body->setCurrentWidget(m_loadingPage);
    m_watch = watchUnits(m_db, this, false, [this](const std::vector<Unit> &units) { showUnits(units); });
}

UnitListScreen::~UnitListScreen()
{
    m_watch.cancel();
}

bool UnitListScreen::allowed() const
{
    return m_user.can(auth::Permission::manageItems);
}

void UnitListScreen::applyRights()
{
    const bool canManage = allowed();
    m_addButton->setVisible(canManage);
    m_readOnlyNote->setVisible(!canManage);
    m_model->setEditable(canManage);
    m_table->setColumnHidden(UnitTableModel::deleteColumn, !canManage);
}

void UnitListScreen::showUnits(const std::vector<Unit> &units)
{
    const QString current =
        m_table->currentIndex().isValid() ? m_model->unitAt(m_table->currentIndex().row()).code : QString();
    m_model->setUnits(units);
    if (const int row = m_model->rowOf(current); row >= 0)
        m_table->setCurrentIndex(m_model->index(row, UnitTableModel::codeColumn));
    // The list may be empty once every unit is deleted; that is shown as an empty table, not as loading.
    if (m_body->currentWidget() == m_loadingPage) {
        m_body->setCurrentWidget(m_listPage);
        m_table->setFocus();
        if (m_model->rowCount() > 0)
            m_table->setCurrentIndex(m_model->index(0, UnitTableModel::codeColumn));
    }
}

void UnitListScreen::openEditor(const std::optional<Unit> &unit)
{
    if (!allowed()) {
        if (!unit)
            showMessage(this, manageItemsRefusal());
        return;
    }
    showUnitEditor(this, m_db, m_user, unit, [this](const QString &code) {
        if (const int row = m_model->rowOf(code); row >= 0)
            m_table->setCurrentIndex(m_model->index(row, UnitTableModel::codeColumn));
    });
}

void UnitListScreen::setActive(int64_t unitId, bool active)
{
    if (!allowed())
        return;
    UnitsChanges changes;
    changes.active = active;
    // A refused switch is said in the message bar; the watched list keeps showing the stored state.
    (void)upsertUnit(m_db, changes, unitId).onFailed(this, [this](const std::exception &error) {
        showMessage(this, errorText(FailedAction::save, error));
        return int64_t(0);
    });
}

void UnitListScreen::deleteRow(int row)
{
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    const int64_t id = m_model->unitAt(row).id;
    deleteUnit(m_db, id)
        .then(this,
              [this](const std::optional<QString> &refusal) {
                  if (refusal)
                      showMessage(this, *refusal, MessageBar::kDefaultMs);
              })
        .onFailed(this, [this](const std::exception &error) {
            showMessage(this, errorText(FailedAction::remove, error));
        });
}
