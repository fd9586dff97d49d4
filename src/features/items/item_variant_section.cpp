/*
 * Edits the colours and sizes of an item as removable chips, with a grid holding the opening stock
 * of each pair. Parts keeps the state: two name lists, and a hash of cell texts keyed by
 * cellKey(). The loading page stays up until showStored() or showEmpty() is called. Typed names,
 * removed chips and copied lists change the name lists and rebuild chips and grid from them, while
 * typing in a cell only writes to the hash. commitInputs() has to come before openings() if a name
 * still standing in a field is to count.
 */
#include "features/items/item_variant_section.h"
#include "features/common/screen_parts.h"

#include "core/format/typed_number.h"
#include "data/database/items/item_variant_queries.h"
#include "features/common/error_text.h"
#include "features/common/flow_layout.h"
#include "features/common/form_page.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/sideways_scroll.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"
#include "features/items/item_form_parts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kColourMax = 60;
constexpr int kSizeMax = 30;
constexpr int kCellWidth = 72;

// The rows of the grid: the colours, or one unnamed row without any; its columns likewise for the sizes.
QStringList _orOne(const QStringList &names)
{
    // With colours Red and Blue and no sizes the grid is 2 rows by 1 column. The empty name stands
    // for "no colour" or "no size" and becomes a missing value in openings().
    return names.isEmpty() ? QStringList{QString()} : names;
}

// The names of colour or size rows, in their order.
template <class Row> QStringList _names(const std::vector<Row> &rows)
{
    QStringList names;
    for (const Row &row : rows)
        names << row.name;
    return names;
}

// The dialog that offers the items to copy the lists from; the chosen one's id, or none.
std::optional<int64_t> _askWhichItem(QWidget *parent, const std::vector<Item> &items)
{
    // Stays empty when the dialog is closed without a pick.
    std::optional<int64_t> chosen;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("copySourceDialog"));
    dialog.setWindowTitle(QStringLiteral("Copy sizes & colours from"));
    auto *column = new QVBoxLayout(&dialog);
    column->addWidget(wrappedLabel(dialog.windowTitle(), &dialog, "heading"));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("copySourceList"));
    for (const Item &item : items) {
        auto *entry = new QListWidgetItem(item.name, list);
        entry->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item.id));
    }
    // Gives Enter an entry to act on at once; the list is not empty, as the caller checks.
    list->setCurrentRow(0);
    column->addWidget(list);
    const auto pick = [&](QListWidgetItem *entry) {
        chosen = entry->data(Qt::UserRole).toLongLong();
        dialog.accept();
    };
    QObject::connect(list, &QListWidget::itemClicked, &dialog, pick);
    // A mouse click may also activate the entry; pick then runs twice with the same id, which
    // changes nothing.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, pick);
    list->setFocus();
    dialog.exec();
    return chosen;
}

} // namespace

struct ItemVariantSection::Parts
{
    // Held by reference for the later reads, so the database has to outlive the section.
    AppDatabase &db;
    PickItem pick;
    QStringList colours{};
    QStringList sizes{};
    // Texts as typed, by cellKey(). Pairs whose colour or size was removed stay here, so that
    // adding the name again restores them.
    QHash<QString, QString> cells{};
    bool loaded = false;
    QStackedWidget *stack{};
    QWidget *colourChips{};
    QWidget *sizeChips{};
    QLineEdit *colourInput{};
    QLineEdit *sizeInput{};
    QLabel *gridCaption{};
    SidewaysScroll *gridScroll{};
};

ItemVariantSection::ItemVariantSection(AppDatabase &db, PickItem pick, QWidget *parent)
    : QFrame(parent), m(new Parts{.db = db, .pick = std::move(pick)})
{
    setObjectName(QStringLiteral("variantSection"));
    setProperty("card", true);
    auto *section = new QVBoxLayout(this);
    section->setContentsMargins(14, 10, 14, 12);
    m->stack = new QStackedWidget(this);
    // Page 0 is the loading page and the body added below is page 1, the index showEmpty()
    // switches to.
    m->stack->addWidget(makeLoadingPage(m->stack, 160));
    auto *body = new QWidget(m->stack);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = wrappedLabel(QStringLiteral("Sizes & colours"), body, "section");
    header->addWidget(title, 1);
    auto *copy = new QPushButton(QStringLiteral("Copy from another item"), body);
    copy->setObjectName(QStringLiteral("copyListsButton"));
    copy->setProperty("flat", true);
    // Keeps Enter elsewhere in a dialog from pressing this button.
    copy->setAutoDefault(false);
    setGlyphIcon(copy, Glyph::copy, 18, QPalette::Highlight);
    header->addWidget(copy);
    connect(copy, &QPushButton::clicked, this, &ItemVariantSection::copyAsked);
    column->addLayout(header);
    column->addWidget(chipEditor(QStringLiteral("Colours"), true));
    column->addWidget(chipEditor(QStringLiteral("Sizes"), false));
    m->gridCaption = makeFieldCaption(QStringLiteral("Opening stock"), body);
    column->addWidget(m->gridCaption);
    m->gridScroll = new SidewaysScroll(body);
    m->gridScroll->setObjectName(QStringLiteral("openingGrid"));
    column->addWidget(m->gridScroll);
    m->stack->addWidget(body);
    section->addWidget(m->stack);
    // Both lists are empty here, so this hides the caption and the grid. It needs both widgets,
    // hence its place at the end.
    rebuildGrid();
}

ItemVariantSection::~ItemVariantSection()
{
    // Done while m still exists: left to ~QWidget, the children would go after this class's
    // members, and an editingFinished handler run then would use m too late.
    deleteChildrenFirst(this);
}

QString ItemVariantSection::cellKey(const QString &colour, const QString &size)
{
    // The separator keeps pairs apart: without it Red with XL and RedX with L would both give
    // "RedXL".
    return colour + QChar(1) + size;
}

void ItemVariantSection::showStored(const ItemVariantLists &stored)
{
    // Cells come before setLists(), whose rebuildGrid() takes its texts from them and puts "0"
    // where there is none. A missing colour or size is stored under the empty name, as the grid
    // looks it up.
    for (const ItemVariant &v : stored.variants)
        m->cells.insert(cellKey(v.color.value_or(QString()), v.size.value_or(QString())),
                        itemform::plainNumber(v.openingStock));
    setLists(_names(stored.colours), _names(stored.sizes));
    showEmpty();
}

void ItemVariantSection::showEmpty()
{
    m->loaded = true;
    m->stack->setCurrentIndex(1);
}

bool ItemVariantSection::isLoaded() const
{
    return m->loaded;
}
const QStringList &ItemVariantSection::colours() const
{
    return m->colours;
}
const QStringList &ItemVariantSection::sizes() const
{
    return m->sizes;
}
const QHash<QString, QString> &ItemVariantSection::cells() const
{
    return m->cells;
}

// Replaces the names only; m->cells is left alone, so names in both the old and the new lists keep
// their figures.
void ItemVariantSection::setLists(const QStringList &colours, const QStringList &sizes)
{
    m->colours = colours;
    m->sizes = sizes;
    rebuildChips(true);
    rebuildChips(false);
    rebuildGrid();
}

void ItemVariantSection::commitInputs()
{
    commitInput(true);
    commitInput(false);
}

std::vector<ItemVariantOpening> ItemVariantSection::openings() const
{
    std::vector<ItemVariantOpening> out;
    // Goes by the present names, so texts kept for removed ones are left out. Red, Blue with S, M
    // come as Red/S, Red/M, Blue/S, Blue/M.
    for (const QString &colour : _orOne(m->colours))
        for (const QString &size : _orOne(m->sizes)) {
            const auto cell = m->cells.constFind(cellKey(colour, size));
            if (cell == m->cells.constEnd())
                continue;
            out.push_back({colour.isEmpty() ? std::nullopt : std::optional<QString>(colour),
                           size.isEmpty() ? std::nullopt : std::optional<QString>(size),
                           typedtext::parseQuantity(*cell).value});
        }
    return out;
}

QWidget *ItemVariantSection::chipEditor(const QString &label, bool colours)
{
    auto *host = new QWidget(this);
    host->setObjectName(colours ? QStringLiteral("colourEditor") : QStringLiteral("sizeEditor"));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeFieldCaption(label, host));
    auto *chips = new QWidget(host);
    auto *flow = new FlowLayout(chips, 6, 6);
    auto *input = new QLineEdit(chips);
    input->setObjectName(colours ? QStringLiteral("colourInput") : QStringLiteral("sizeInput"));
    input->setPlaceholderText(QStringLiteral("Add ") + label + QStringLiteral("…"));
    input->setFixedWidth(130);
    input->setMaxLength(colours ? kColourMax : kSizeMax);
    // Enter adds what was typed (and saves nothing): the filter takes it before the form does.
    input->installEventFilter(this);
    flow->addWidget(input);
    column->addWidget(chips);
    (colours ? m->colourChips : m->sizeChips) = chips;
    (colours ? m->colourInput : m->sizeInput) = input;
    // Leaving the field also adds the name, since editingFinished comes on loss of focus too.
    connect(input, &QLineEdit::editingFinished, this, [this, colours] { commitInput(colours); });
    return host;
}

bool ItemVariantSection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m->colourInput || watched == m->sizeInput)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitInput(watched == m->colourInput);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ItemVariantSection::commitInput(bool colours)
{
    QLineEdit *input = colours ? m->colourInput : m->sizeInput;
    const QString text = input->text().trimmed();
    // Cleared before the checks, so blank or repeated names vanish from the field as well, and a
    // second commit finds nothing to add.
    input->clear();
    QStringList &list = colours ? m->colours : m->sizes;
    // Compared after trimming but with case: " Red " repeats "Red", while "red" is a new name.
    if (text.isEmpty() || list.contains(text, Qt::CaseSensitive))
        return;
    list << text;
    rebuildChips(colours);
    rebuildGrid();
}

void ItemVariantSection::rebuildChips(bool colours)
{
    QWidget *chips = colours ? m->colourChips : m->sizeChips;
    QLineEdit *input = colours ? m->colourInput : m->sizeInput;
    auto *flow = static_cast<FlowLayout *>(chips->layout());
    // Only the chips go; the input is no QToolButton and survives the rebuild.
    for (QToolButton *old : chips->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        // A chip may be running the handler that rebuilds the chips.
        flow->removeWidget(old);
        old->hide();
        // Deletion waits for the event loop; without a parent the old chip is no longer found by
        // findChildren() in a further rebuild.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Taken out and added again at the end, to keep it behind the last chip.
    flow->removeWidget(input);
    const QStringList &list = colours ? m->colours : m->sizes;
    for (int i = 0; i < list.size(); ++i) {
        const QString value = list[i];
        auto *chip = new QToolButton(chips);
        chip->setObjectName((colours ? QStringLiteral("colourChip%1") : QStringLiteral("sizeChip%1")).arg(i));
        // A single & in button text would be taken for a shortcut mark.
        chip->setText(escapeAmpersands(value));
        chip->setToolTip(QStringLiteral("Remove ") + value);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 12px; "
                                           "padding: 2px 8px; }"));
        setGlyphIcon(chip, Glyph::close, 14, QPalette::PlaceholderText);
        flow->addWidget(chip);
        connect(chip, &QToolButton::clicked, this, [this, colours, value] {
            (colours ? m->colours : m->sizes).removeAll(value);
            rebuildChips(colours);
            rebuildGrid();
        });
    }
    flow->addWidget(input);
    chips->updateGeometry();
}

void ItemVariantSection::rebuildGrid()
{
    const bool any = !m->colours.isEmpty() || !m->sizes.isEmpty();
    m->gridCaption->setVisible(any);
    m->gridScroll->setVisible(any);
    if (!any) {
        m->gridScroll->replaceContent(nullptr);
        return;
    }
    auto *grid = new QFrame;
    grid->setObjectName(QStringLiteral("openingGridTable"));
    grid->setFrameShape(QFrame::Box);
    grid->setFrameShadow(QFrame::Plain);
    grid->setForegroundRole(QPalette::Mid);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(4);
    const QStringList rows = _orOne(m->colours);
    const QStringList columns = _orOne(m->sizes);
    // Row 0 holds the sizes and column 0 the colours, so the cell for r and c sits at r + 1, c +
    // 1.
    for (int c = 0; c < columns.size(); ++c) {
        auto *head = makeFieldCaption(m->sizes.isEmpty() ? QStringLiteral("Qty") : columns[c], grid);
        // Names are free text; one that looks like markup is to be shown as typed.
        head->setTextFormat(Qt::PlainText);
        head->setAlignment(Qt::AlignCenter);
        head->setFixedWidth(kCellWidth);
        layout->addWidget(head, 0, c + 1);
    }
    for (int r = 0; r < rows.size(); ++r) {
        QLabel *name = plainLabel(QString(), grid);
        name->setText(rows[r]);
        QFont small = name->font();
        small.setPixelSize(12);
        name->setFont(small);
        layout->addWidget(name, r + 1, 0);
        for (int c = 0; c < columns.size(); ++c) {
            const QString key = cellKey(rows[r], columns[c]);
            // openings() skips pairs without an entry, so each pair in the grid gets one, even if
            // its cell is not touched.
            if (!m->cells.contains(key))
                m->cells.insert(key, QStringLiteral("0"));
            auto *cell = new QLineEdit(m->cells.value(key), grid);
            cell->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(c));
            cell->setAccessibleName(QStringLiteral("Opening stock ") + rows[r] + QLatin1Char(' ') + columns[c]);
            cell->setFixedWidth(kCellWidth);
            cell->setAlignment(Qt::AlignCenter);
            itemform::setDecimalInput(cell, true);
            // textEdited reports typing only. Nothing is rebuilt here, so the cell being typed in
            // keeps its focus and cursor.
            connect(cell, &QLineEdit::textEdited, this, [this, key](const QString &text) { m->cells[key] = text; });
            layout->addWidget(cell, r + 1, c + 1);
        }
    }
    // An empty column takes the spare width and the cells stay together at the left: with 3 sizes,
    // columns 0 to 3 are in use and 4 stretches.
    layout->setColumnStretch(columns.size() + 1, 1);
    m->gridScroll->replaceContent(grid);
    m->gridScroll->fitHeight(grid->sizeHint().height());
}

// Two reads in turn: the items offered as a source, then the lists of the chosen one. Only names
// are taken over, not the source's opening stock.
void ItemVariantSection::copyFromAnotherItem(std::optional<int64_t> except)
{
    const auto failed = [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); };
    onResult(
        variantItems(m->db, except), this,
        [this, failed](const std::vector<Item> &items) {
            if (items.empty()) {
                showMessage(this, QStringLiteral("No other size/colour item to copy from yet"));
                return;
            }
            // A given m->pick answers in place of the dialog. No choice leaves the section as it
            // was.
            const std::optional<int64_t> chosen = m->pick ? m->pick(items) : _askWhichItem(this, items);
            if (!chosen)
                return;
            onResult(
                itemVariantLists(m->db, *chosen), this,
                [this](const ItemVariantLists &source) {
                    // Cells stay as typed: matching names show their earlier text again.
                    setLists(_names(source.colours), _names(source.sizes));
                },
                failed);
        },
        failed);
}
