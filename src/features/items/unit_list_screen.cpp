/*
 * Lists the units and lets a permitted user add, edit, switch and delete them. Data flows one way:
 * the editor, setActive() and deleteRow() write to the database, and the rows change only when the
 * watch started by watch() delivers a new set, which showUnits() turns into rows. Row i of the
 * list always stands for element i of the stored units, and opening, deleting and rowOf() rely on
 * that. What a user may do is built into each row, so a change of rights rebuilds them.
 */
#include "features/items/unit_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/items/unit_queries.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString _tipText = QStringLiteral(
    "The short code is what prints on the bill. The UQC next to it is the government code used in the GSTR-1 HSN "
    "summary — pick the closest match.");

} // namespace

struct UnitListScreen::Parts
{
    // Live subscription to the units; the destructor cancels it.
    sql::WatchHandle watch{};
    std::vector<Unit> units{};
    // False until the first result, which lets rightsChanged() tell "not read yet" from "no
    // units".
    bool loaded = false;
    RowList *list{};
};

UnitListScreen::UnitListScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : ItemMasterPage(QStringLiteral("Units"), std::move(close), context, parent), m(new Parts{})
{
    setObjectName(QStringLiteral("unitListScreen"));
    connect(addButton(QStringLiteral("Unit"), QStringLiteral("addUnitButton"), QStringLiteral("Add a unit")),
            &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(new FirstTimeTip(database(), QStringLiteral("units"), _tipText, Glyph::info, content));
    column->addWidget(readOnlyNote(content));
    // Every unit deleted leaves the list empty: nothing shows in place of the rows.
    m->list = new RowList(QStringLiteral("unitList"), QString(), content);
    column->addWidget(m->list, 1);
    setContent(content);
    QListWidget *rows = m->list->list();

    // The unit is copied into a temporary optional, so a refresh that replaces m->units does not
    // alter what the editor was given.
    m->list->onOpen([this](int row) {
        if (row >= 0 && row < int(m->units.size()))
            openEditor(m->units[size_t(row)]);
    });
    // Delete and Space act on the current row.
    rows->installEventFilter(this);

    // The two halves of the subscription, start and stop, for the page base to run.
    watchWith([this] { watch(); }, [this] { m->watch.cancel(); });
}

// Takes Delete and Space from the list while a row is current. Returning true keeps the list from
// also handling the key; the rest goes on to Page.
bool UnitListScreen::eventFilter(QObject *watched, QEvent *event)
{
    QListWidget *rows = m->list->list();
    if (watched == rows && event->type() == QEvent::KeyPress && rows->currentRow() >= 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete) {
            deleteRow(rows->currentRow());
            return true;
        }
        if (key == Qt::Key_Space) {
            // Clicks the row's own switch instead of calling setActive(), so key and mouse share
            // one path and the box shows the new state. For a viewer the switch is disabled and
            // Space does nothing.
            auto *active =
                rows->itemWidget(rows->currentItem())->findChild<QCheckBox *>(QStringLiteral("activeSwitch"));
            if (active && active->isEnabled())
                active->click();
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

UnitListScreen::~UnitListScreen()
{
    // The watch goes first because its callback rebuilds the rows through m, and the children go
    // while m still exists.
    m->watch.cancel();
    deleteChildrenFirst(this);
}

void UnitListScreen::watch()
{
    m->watch = watchUnits(
        database(), this, false,
        [this](const std::vector<Unit> &units) {
            m->units = units;
            m->loaded = true;
            showUnits();
        },
        readFailed());
}

// The switch's enabled state and the delete button's visibility are fixed when unitRow() builds a
// row, so new rights need new rows. Before the first result there are none to rebuild.
void UnitListScreen::rightsChanged()
{
    if (m->loaded)
        showUnits();
}

// The rows again, on the unit that was current and with the keyboard where it was.
void UnitListScreen::showUnits()
{
    QListWidget *rows = m->list->list();
    // Remembered by code, not by row, since rows shift: with BOX, KG, PCS and KG current at row 1,
    // deleting BOX puts KG at row 0.
    const QString current = rows->currentItem() ? rows->currentItem()->data(Qt::UserRole).toString() : QString();
    // Counts a focused switch or button inside a row too; those widgets are made anew, so the
    // focus returns to the list itself.
    const bool focused = rows->hasFocus() || rows->isAncestorOf(QApplication::focusWidget());
    m->list->showRows([this, rows] {
        for (const Unit &unit : m->units) {
            m->list->addRow(unitRow(unit), unit.id);
            // Tags the row just appended with its code, which the next call reads back as
            // `current`.
            rows->item(rows->count() - 1)->setData(Qt::UserRole, unit.code);
        }
    });
    const int row = rowOf(current);
    if (state() != State::content)
        showFirstContent(rows);
    else if (focused)
        rows->setFocus();
    // A unit that is gone or has a new code is not found (-1), and the first row becomes current.
    if (rows->count() > 0)
        rows->setCurrentRow(row >= 0 ? row : 0);
    emit shown();
}

// The code, the name over the GST unit code, the switch and the delete button.
QWidget *UnitListScreen::unitRow(const Unit &unit)
{
    QLabel *code = plainLabel(QStringLiteral("unitCode"), nullptr);
    code->setText(unit.code);
    QFont semi = code->font();
    semi.setWeight(QFont::DemiBold);
    code->setFont(semi);
    // One width for the codes, so the names line up below each other.
    code->setFixedWidth(72);
    auto *active = new QCheckBox;
    active->setObjectName(QStringLiteral("activeSwitch"));
    // Set before toggled is connected below; the other way round, building a row for an active
    // unit would itself write to the database.
    active->setChecked(unit.active);
    active->setEnabled(allowed());
    active->setToolTip(unit.active ? QStringLiteral("On: offered on item forms") : QStringLiteral("Off"));
    active->setAccessibleName(QStringLiteral("Active ") + unit.code);
    connect(active, &QCheckBox::toggled, this, [this, id = unit.id](bool on) { setActive(id, on); });
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteUnitButton"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setAccessibleName(QStringLiteral("Delete ") + unit.code);
    setGlyphIcon(remove, Glyph::remove, 18, QPalette::PlaceholderText);
    // Looks the row up at the moment of the click, as it may have moved since; a code no longer
    // listed gives -1, which deleteRow() ignores.
    connect(remove, &QToolButton::clicked, this, [this, code = unit.code] { deleteRow(rowOf(code)); });
    QLabel *name = nullptr;
    QLabel *uqc = nullptr;
    QWidget *row = listRow(code, unit.name, unit.active ? unit.uqc : unit.uqc + QStringLiteral(" · off"),
                           {active, remove}, &name, &uqc);
    row->setObjectName(QStringLiteral("unit_") + unit.code);
    name->setObjectName(QStringLiteral("unitName"));
    // A switched-off unit's name in the disabled colour.
    name->setEnabled(unit.active);
    uqc->setObjectName(QStringLiteral("unitUqc"));
    // Only once it is in its row: a widget shown without a parent would open a window of its own.
    remove->setVisible(allowed());
    return row;
}

void UnitListScreen::openEditor(const std::optional<Unit> &unit)
{
    // A viewer opening a unit's row is told nothing; only adding one is refused in words.
    if (unit ? !allowed() : !mayChange())
        return;
    // The watch may not have delivered a new unit yet when this runs; rowOf() then gives -1 and
    // the current row stays.
    showUnitEditor(this, database(), user(), unit, [this](const QString &code) {
        if (const int row = rowOf(code); row >= 0)
            m->list->list()->setCurrentRow(row);
    });
}

// Sets only the active flag in the changes, so the unit's other fields stay as stored. Without the
// right it returns silently, whereas deleteRow() goes through mayChange().
void UnitListScreen::setActive(int64_t unitId, bool active)
{
    if (!allowed())
        return;
    UnitsChanges changes;
    changes.active = active;
    // A refused switch is said in the message bar; the watched list keeps showing the stored state.
    onResult(
        upsertUnit(database(), changes, unitId), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

// There are two ways to fail: the call completes with a sentence saying why the unit cannot go, or
// it throws. Success needs no step here, as the watch removes the row.
void UnitListScreen::deleteRow(int row)
{
    if (!mayChange())
        return;
    if (row < 0 || row >= int(m->units.size()))
        return;
    onResult(
        deleteUnit(database(), m->units[size_t(row)].id), this,
        [this](const std::optional<QString> &refusal) {
            if (refusal)
                showMessage(this, *refusal, MessageBar::kDefaultMs);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}

const std::vector<Unit> &UnitListScreen::units() const
{
    return m->units;
}
QListWidget *UnitListScreen::list() const
{
    return m->list->list();
}

// Exact, case-sensitive match; the index in m->units is also the row, because showUnits() adds one
// row per unit in that order.
int UnitListScreen::rowOf(const QString &code) const
{
    for (size_t i = 0; i < m->units.size(); ++i)
        if (m->units[i].code == code)
            return int(i);
    return -1;
}
