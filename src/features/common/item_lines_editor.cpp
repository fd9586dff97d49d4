/*
 * Shows an editable list of item lines, as plain rows or as cards with extra columns, and keeps
 * the data apart from the widgets. Parts holds the lines; rebuild() replaces the row widgets with
 * new ones made from them, and runs when lines are added, replaced or removed or when the editing
 * rules change. Typing goes the other way: a field writes its text into its line and emits
 * changed() without a rebuild. Item and variant choices arrive through callbacks, which check
 * their target again before they touch the lines.
 */
#include "features/common/item_lines_editor.h"
#include "features/common/layout_items.h"
#include "features/common/screen_parts.h"

#include "core/format/typed_number.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/when_done.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *_linesText(const QString &text, const QString &name, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(name, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

// A small secondary text (a caption, a line's summary or note).
QLabel *_smallText(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = _linesText(text, name, parent, "secondary");
    QFont small = label->font();
    // Nine tenths of the size the label already has, so it follows the application's font.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

// The item's unit after its quantity; units of up to four letters take one width, so the lines' fields line up.
QLabel *_unitLabel(const QString &unit, QWidget *parent)
{
    QLabel *label = plainLabel(QStringLiteral("qtyUnit"), parent, "secondary");
    label->setText(unit);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    return label;
}

} // namespace

QString ItemLine::title() const
{
    return variantLabel.isEmpty() ? item.name : item.name + QStringLiteral(" · ") + variantLabel;
}

QString chooseVariantMessage(const Item &item)
{
    return item.name + QStringLiteral(": choose a size and colour");
}

// The editor's state. `lines` is what counts; amountLabels and qtyFields only point into the
// present row widgets, and rebuild() empties and refills both in line order.
struct ItemLinesEditor::Parts
{
    Texts texts;
    Names names;
    Actions actions;
    std::vector<ItemLine> lines;
    std::optional<Card> card;
    // Kept beside the labels so that a rebuilt card can show its amount again; matched to the
    // lines by position.
    QStringList amounts;
    std::vector<QLabel *> amountLabels;
    std::vector<QLineEdit *> qtyFields;
    bool fixed = false;
    // Keeps the last line from being removed, and gives the first picked line a quantity of one.
    bool keepOne = false;
    // Stays null when the texts give no caption for adding, so it is tested before use.
    QWidget *addButton = nullptr;
    QLabel *empty = nullptr;
    QVBoxLayout *rows = nullptr;
};

ItemLinesEditor::ItemLinesEditor(Texts texts, Names names, Actions actions, Card card, QWidget *parent)
    : ItemLinesEditor(std::move(texts), std::move(names), std::move(actions), parent)
{
    // The other constructor has already run rebuild() without a card, so the card takes effect
    // with the rebuild at the end.
    m->card = std::move(card);
    // Cards stand apart: the empty text sits in the middle of the space a card would take.
    m->empty->setAlignment(Qt::AlignCenter);
    m->empty->setContentsMargins(0, 16, 0, 16);
    rebuild();
}

ItemLinesEditor::ItemLinesEditor(Texts texts, Names names, Actions actions, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Parts>())
{
    // The parameters are empty shells after these moves; the rest of the constructor reads the
    // members instead.
    m->texts = std::move(texts);
    m->names = std::move(names);
    m->actions = std::move(actions);
    setObjectName(m->names.row + QStringLiteral("Lines"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(_linesText(m->texts.heading, m->names.heading, this, "heading"), 1);
    if (!m->texts.add.isEmpty()) {
        auto *add = new QPushButton(m->texts.add, this);
        add->setObjectName(m->names.add);
        add->setProperty("flat", true);
        add->setAutoDefault(false);
        setGlyphIcon(add, Glyph::add, 18, QPalette::Highlight);
        head->addWidget(add);
        connect(add, &QPushButton::clicked, this, [this] { pick(std::nullopt); });
        m->addButton = add;
    }
    column->addLayout(head);
    if (!m->texts.help.isEmpty())
        column->addWidget(_linesText(m->texts.help, m->names.help, this, "secondary"));
    m->empty = _linesText(m->texts.empty, m->names.empty, this, "secondary");
    column->addWidget(m->empty);
    m->rows = new QVBoxLayout;
    m->rows->setSpacing(6);
    column->addLayout(m->rows);
    rebuild();
}

ItemLinesEditor::~ItemLinesEditor()
{
    // Runs in the destructor's body, where `m` still exists. QWidget's own destructor deletes
    // remaining children only after `m` is gone, and the fields' handlers use it.
    deleteChildrenFirst(this);
}

const std::vector<ItemLine> &ItemLinesEditor::lines() const
{
    return m->lines;
}

bool ItemLinesEditor::isEmpty() const
{
    return m->lines.empty();
}

// Two lines with variants of the same item give a single id.
std::set<int64_t> ItemLinesEditor::itemIds() const
{
    std::set<int64_t> ids;
    for (const ItemLine &line : m->lines)
        ids.insert(line.item.id);
    return ids;
}

// One text for each line: item 12 without a variant and with "3" typed gives "12/0/3". The
// quantity is the raw text, so "3" and "3.0" differ, and the cells of a card are left out.
QStringList ItemLinesEditor::state() const
{
    QStringList out;
    for (const ItemLine &line : m->lines)
        out << QString::number(line.item.id) + u'/' + QString::number(line.variantId.value_or(0)) + u'/' + line.qtyText;
    return out;
}

// Emits no changed(), nor does setQtyText: the caller knows of its own change. addItem does emit
// it.
void ItemLinesEditor::setLines(std::vector<ItemLine> lines)
{
    m->lines = std::move(lines);
    rebuild();
}

void ItemLinesEditor::setQtyText(size_t index, const QString &text)
{
    if (index >= m->lines.size())
        return;
    m->lines[index].qtyText = text;
    rebuild();
}

// Changes the labels in place without a rebuild, so the field being typed in keeps its focus.
// Missing texts show as empty, and surplus ones wait for a card at their position.
void ItemLinesEditor::showAmounts(const QStringList &texts)
{
    m->amounts = texts;
    for (size_t i = 0; i < m->amountLabels.size(); ++i)
        m->amountLabels[i]->setText(m->amounts.value(qsizetype(i)));
}

// The pointer holds only until the next rebuild; null when there are no lines.
QWidget *ItemLinesEditor::firstField() const
{
    return m->qtyFields.empty() ? nullptr : m->qtyFields.front();
}

void ItemLinesEditor::setFixed(bool fixed)
{
    m->fixed = fixed;
    rebuild();
}

void ItemLinesEditor::setKeepOne(bool keepOne)
{
    m->keepOne = keepOne;
    rebuild();
}

// Makes one copy of `base` for each chosen variant, with its item and cells. A chosen quantity
// above zero replaces the text, otherwise the base's stays: with "5" in the base, a variant chosen
// with zero keeps "5".
std::vector<ItemLine> ItemLinesEditor::linesFor(const ItemLine &base, const std::vector<VariantQuantity> &chosen) const
{
    std::vector<ItemLine> out;
    for (const VariantQuantity &v : chosen) {
        ItemLine line = base;
        line.variantId = v.variantId;
        line.variantLabel = v.label;
        if (v.qty > 0)
            line.qtyText = typedtext::quantityFieldText(v.qty);
        out.push_back(std::move(line));
    }
    return out;
}

void ItemLinesEditor::addItem(const Item &item, const QString &qtyText)
{
    ItemLine line{item, qtyText};
    if (m->card) {
        // A quantity given by the caller wins over the card's initial one.
        if (line.qtyText.isEmpty())
            line.qtyText = m->card->qtyInitial;
        // Adds a cell for every column, empty if it has no initial text, because cells are matched
        // to columns by position.
        for (const Column &column : m->card->columns)
            line.cells << (column.initial ? column.initial(item) : QString());
    }
    // Without a way to choose variants the line goes in as it is, even if its item has some.
    if (!item.hasVariants || !m->actions.chooseVariants) {
        m->lines.push_back(std::move(line));
        rebuild();
        emit changed();
        return;
    }
    // The answer may come after the editor is gone. An empty choice adds nothing; otherwise all
    // the new lines are followed by a single changed().
    QPointer<ItemLinesEditor> self(this);
    m->actions.chooseVariants(this, item, [self, line](const std::vector<VariantQuantity> &chosen) {
        if (!self || chosen.empty())
            return;
        for (ItemLine &l : self->linesFor(line, chosen))
            self->m->lines.push_back(std::move(l));
        self->rebuild();
        emit self->changed();
    });
}

void ItemLinesEditor::chooseVariantFor(size_t row)
{
    if (row >= m->lines.size() || !m->lines[row].item.hasVariants || !m->actions.chooseVariants)
        return;
    // A copy, since the lines may be replaced while the choice is open.
    const ItemLine base = m->lines[row];
    QPointer<ItemLinesEditor> self(this);
    m->actions.chooseVariants(this, base.item, [self, row, base](const std::vector<VariantQuantity> &chosen) {
        // The line may have gone or changed meanwhile.
        if (!self || chosen.empty() || row >= self->m->lines.size() || self->m->lines[row].item.id != base.item.id)
            return;
        // Built from the line as it is now, not from `base`, so a quantity typed meanwhile is
        // kept; `base` only serves to recognise the item.
        std::vector<ItemLine> replacing = self->linesFor(self->m->lines[row], chosen);
        // The new lines take the old one's place: three variants chosen for row 1 fill rows 1 to
        // 3, and the rows after it move down by two.
        self->m->lines.erase(self->m->lines.begin() + long(row));
        self->m->lines.insert(self->m->lines.begin() + long(row), replacing.begin(), replacing.end());
        self->rebuild();
        emit self->changed();
    });
}

// Without a row the picked item becomes a new line; with one it replaces that line's item. Does
// nothing while the editor is fixed or has no picker.
void ItemLinesEditor::pick(std::optional<size_t> row)
{
    if (m->fixed || !m->actions.pickItem)
        return;
    const std::set<int64_t> exclude = m->actions.excluded ? m->actions.excluded() : std::set<int64_t>{};
    whenDone(m->actions.pickItem(this, exclude), this, [this, row](QFuture<std::optional<Item>> done) {
        std::optional<Item> item;
        // result() rethrows an error held by the future. A failed pick ends like a cancelled one,
        // with the lines untouched.
        try {
            item = done.result();
        } catch (...) {
            return;
        }
        if (!item)
            return;
        if (!row) {
            addItem(*item, m->lines.empty() && m->keepOne ? typedtext::quantityFieldText(1) : QString());
            return;
        }
        // Checked only now, because lines may have been removed while the picker was open.
        if (*row >= m->lines.size())
            return;
        ItemLine &line = m->lines[*row];
        line.item = *item;
        // The variant belonged to the former item and must go with it; the quantity and the cells
        // stay.
        line.variantId.reset();
        line.variantLabel.clear();
        rebuild();
        emit changed();
        // Looks at `item` and not at `line`: handlers of changed() may have altered the lines,
        // which would leave the reference dangling.
        if (item->hasVariants)
            chooseVariantFor(*row);
    });
}

void ItemLinesEditor::removeLine(size_t row)
{
    if (m->fixed || row >= m->lines.size() || (m->keepOne && m->lines.size() <= 1))
        return;
    m->lines.erase(m->lines.begin() + long(row));
    rebuild();
    // Sent after the line is gone, so `row` is its former position and the lines behind it have
    // already moved up by one.
    emit removed(row);
    emit changed();
}

// Returns the first problem in line order, and within a line checks the quantity, then the
// variant, then the cells. An empty text means that none was found.
QString ItemLinesEditor::problem() const
{
    for (const ItemLine &line : m->lines) {
        if (const typedtext::Reading r = typedtext::parseQuantity(line.qtyText); !r.ok())
            return line.title() + QStringLiteral(": ") + r.message;
        if (m->actions.chooseVariants && line.needsVariant())
            return chooseVariantMessage(line.item);
        if (!m->card)
            continue;
        for (size_t c = 0; c < m->card->columns.size(); ++c) {
            const Column &column = m->card->columns[c];
            if (!column.read)
                continue;
            // A line from setLines may have fewer cells than there are columns; value() reads the
            // missing ones as empty.
            if (const typedtext::Reading r = column.read(line.cells.value(qsizetype(c))); !r.ok())
                return line.title() + QStringLiteral(": ") + r.message;
        }
    }
    return {};
}

// The handlers capture the row's index and not the line, which holds because a change in the
// lines' order or number rebuilds the rows.
QWidget *ItemLinesEditor::rowWidget(size_t index)
{
    const ItemLine &line = m->lines[index];
    auto *widget = new QWidget(this);
    widget->setObjectName(m->names.row);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *itemButton = new QPushButton(widget);
    itemButton->setObjectName(QStringLiteral("rowItemButton"));
    itemButton->setAutoDefault(false);
    itemButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    // Shortened before the ampersands are doubled, so the doubling neither counts towards the 300
    // pixels nor gets cut in half.
    itemButton->setText(itemButton->fontMetrics().elidedText(line.title(), Qt::ElideRight, 300).replace(
        QLatin1Char('&'), QStringLiteral("&&")));
    itemButton->setToolTip(line.title());
    itemButton->setEnabled(!m->fixed);
    layout->addWidget(itemButton, 3);
    connect(itemButton, &QPushButton::clicked, this, [this, index] { pick(index); });
    if (m->actions.chooseVariants && line.needsVariant()) {
        auto *variant = new QPushButton(QStringLiteral("Choose size and colour"), widget);
        variant->setObjectName(QStringLiteral("variantButton"));
        variant->setProperty("flat", true);
        variant->setAutoDefault(false);
        layout->addWidget(variant);
        connect(variant, &QPushButton::clicked, this, [this, index] { chooseVariantFor(index); });
    }
    auto *qtyCell = new QHBoxLayout;
    QLineEdit *field = qtyField(line, widget, index);
    field->setPlaceholderText(QStringLiteral("Qty"));
    field->setToolTip(QStringLiteral("Qty"));
    qtyCell->addWidget(field, 1);
    qtyCell->addWidget(_unitLabel(line.item.unit, widget));
    layout->addLayout(qtyCell, 2);
    layout->addWidget(removeButton(widget, index));
    return widget;
}

QLineEdit *ItemLinesEditor::qtyField(const ItemLine &line, QWidget *parent, size_t index)
{
    auto *field = new QLineEdit(line.qtyText, parent);
    field->setObjectName(QStringLiteral("qtyField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from the user's typing alone, not from setText. There is no rebuild here,
    // as it would replace the field under the cursor.
    connect(field, &QLineEdit::textEdited, this, [this, index](const QString &text) {
        // A replaced row lives on until the event loop deletes it, so its index may be past the
        // end by then.
        if (index < m->lines.size()) {
            m->lines[index].qtyText = text;
            emit changed();
        }
    });
    connect(field, &QLineEdit::returnPressed, this, &ItemLinesEditor::submitted);
    m->qtyFields.push_back(field);
    return field;
}

QToolButton *ItemLinesEditor::removeButton(QWidget *parent, size_t index)
{
    auto *remove = new QToolButton(parent);
    remove->setObjectName(QStringLiteral("removeRowButton"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(remove, Glyph::close, 16, QPalette::WindowText);
    // The same conditions under which removeLine refuses, so the button is never enabled in vain.
    remove->setEnabled(!m->fixed && (!m->keepOne || m->lines.size() > 1));
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
    return remove;
}

QWidget *ItemLinesEditor::cardWidget(size_t index)
{
    const Card &card = *m->card;
    const ItemLine &line = m->lines[index];
    auto *frame = new QFrame(this);
    frame->setObjectName(m->names.row);
    frame->setProperty("card", true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    QLabel *name = _linesText(line.title(), QStringLiteral("lineItemName"), frame, nullptr);
    QFont semi = name->font();
    semi.setWeight(QFont::DemiBold);
    name->setFont(semi);
    top->addWidget(name, 1);
    if (!card.amountName.isEmpty()) {
        QLabel *amount = plainLabel(card.amountName, frame);
        amount->setText(m->amounts.value(qsizetype(index)));
        // One label for each card, in line order, which lets showAmounts find them by index.
        m->amountLabels.push_back(amount);
        top->addWidget(amount);
    }
    if (!m->fixed)
        top->addWidget(removeButton(frame, index));
    column->addLayout(top);
    if (card.subtitle)
        column->addWidget(_smallText(card.subtitle(line), card.subtitleName, frame));

    // The quantity and the narrow columns side by side under their captions, the wide ones below.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(2);
    auto *qtyCell = new QHBoxLayout;
    qtyCell->setSpacing(4);
    qtyCell->addWidget(qtyField(line, frame, index), 1);
    qtyCell->addWidget(_unitLabel(line.item.unit, frame));
    fields->addWidget(_smallText(card.qtyCaption, QStringLiteral("qtyCaption"), frame), 0, 0);
    fields->addLayout(qtyCell, 1, 0);
    fields->setColumnStretch(0, 1);
    // The next free grid column, as 0 holds the quantity. Captions go in grid row 0, fields in 1
    // and notes in 2. With columns narrow, wide, narrow, the narrow ones land in 1 and 2 and the
    // wide one follows below the grid.
    int at = 1;
    std::vector<size_t> wide;
    for (size_t c = 0; c < card.columns.size(); ++c) {
        if (card.columns[c].wide) {
            wide.push_back(c);
            continue;
        }
        fields->addWidget(_smallText(card.columns[c].caption, card.columns[c].name + QStringLiteral("Caption"), frame),
                          0, at);
        fields->addWidget(cellField(index, c, frame), 1, at);
        if (!card.columns[c].note.isEmpty())
            fields->addWidget(_smallText(card.columns[c].note, card.columns[c].noteName, frame), 2, at);
        fields->setColumnStretch(at, 1);
        ++at;
    }
    // A quantity alone keeps to half the card.
    if (at == 1)
        fields->setColumnStretch(1, 1);
    column->addLayout(fields);
    for (size_t c : wide) {
        column->addWidget(_smallText(card.columns[c].caption, card.columns[c].name + QStringLiteral("Caption"), frame));
        column->addWidget(cellField(index, c, frame));
    }
    if (card.footnote)
        column->addWidget(_smallText(card.footnote(line), card.footnoteName, frame));
    return frame;
}

QLineEdit *ItemLinesEditor::cellField(size_t index, size_t c, QWidget *parent)
{
    const Column &column = m->card->columns[c];
    auto *field = new QLineEdit(m->lines[index].cells.value(qsizetype(c)), parent);
    field->setObjectName(column.name);
    field->setPlaceholderText(column.placeholder);
    if (!column.wide)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(field, &QLineEdit::textEdited, this, [this, index, c](const QString &text) {
        if (index >= m->lines.size())
            return;
        QStringList &cells = m->lines[index].cells;
        // Fills up to the edited column first: typing in column 2 of a line without cells makes
        // three, the first two empty.
        while (cells.size() <= qsizetype(c))
            cells << QString();
        cells[qsizetype(c)] = text;
        emit changed();
    });
    connect(field, &QLineEdit::returnPressed, this, &ItemLinesEditor::submitted);
    return field;
}

void ItemLinesEditor::rebuild()
{
    // A row may be the sender of what called this: the old rows go once control is back in the event loop.
    clearLayoutItems(m->rows, WidgetDeletion::later);
    // Emptied before the loop, whose widgets add themselves again; otherwise showAmounts and
    // firstField would reach into the old rows.
    m->amountLabels.clear();
    m->qtyFields.clear();
    for (size_t i = 0; i < m->lines.size(); ++i)
        m->rows->addWidget(m->card ? cardWidget(i) : rowWidget(i));
    m->empty->setVisible(m->lines.empty());
    if (m->addButton)
        m->addButton->setVisible(!m->fixed);
}
