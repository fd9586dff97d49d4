#include "features/common/item_lines_editor.h"
#include "features/common/screen_parts.h"

#include "core/format/typed_number.h"
#include "features/common/icons.h"
#include "features/common/labels.h"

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

} // namespace

QString ItemLine::title() const
{
    return variantLabel.isEmpty() ? item.name : item.name + QStringLiteral(" · ") + variantLabel;
}

QString chooseVariantMessage(const Item &item)
{
    return item.name + QStringLiteral(": choose a size and colour");
}

struct ItemLinesEditor::Parts
{
    Texts texts;
    Names names;
    Actions actions;
    std::vector<ItemLine> lines;
    bool fixed = false;
    bool keepOne = false;
    QWidget *addButton = nullptr;
    QLabel *empty = nullptr;
    QVBoxLayout *rows = nullptr;
};

ItemLinesEditor::ItemLinesEditor(Texts texts, Names names, Actions actions, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Parts>())
{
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

std::set<int64_t> ItemLinesEditor::itemIds() const
{
    std::set<int64_t> ids;
    for (const ItemLine &line : m->lines)
        ids.insert(line.item.id);
    return ids;
}

QStringList ItemLinesEditor::state() const
{
    QStringList out;
    for (const ItemLine &line : m->lines)
        out << QString::number(line.item.id) + u'/' + QString::number(line.variantId.value_or(0)) + u'/' + line.qtyText;
    return out;
}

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
    if (!item.hasVariants || !m->actions.chooseVariants) {
        m->lines.push_back(std::move(line));
        rebuild();
        emit changed();
        return;
    }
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
    const ItemLine base = m->lines[row];
    QPointer<ItemLinesEditor> self(this);
    m->actions.chooseVariants(this, base.item, [self, row, base](const std::vector<VariantQuantity> &chosen) {
        // The line may have gone or changed meanwhile.
        if (!self || chosen.empty() || row >= self->m->lines.size() || self->m->lines[row].item.id != base.item.id)
            return;
        std::vector<ItemLine> replacing = self->linesFor(self->m->lines[row], chosen);
        self->m->lines.erase(self->m->lines.begin() + long(row));
        self->m->lines.insert(self->m->lines.begin() + long(row), replacing.begin(), replacing.end());
        self->rebuild();
        emit self->changed();
    });
}

void ItemLinesEditor::pick(std::optional<size_t> row)
{
    if (m->fixed || !m->actions.pickItem)
        return;
    const std::set<int64_t> exclude = m->actions.excluded ? m->actions.excluded() : std::set<int64_t>{};
    QPointer<ItemLinesEditor> self(this);
    m->actions.pickItem(this, exclude).then(this, [self, row](QFuture<std::optional<Item>> done) {
        std::optional<Item> item;
        try {
            item = done.result();
        } catch (...) {
            return;
        }
        if (!self || !item)
            return;
        if (!row) {
            self->addItem(*item,
                          self->m->lines.empty() && self->m->keepOne ? typedtext::quantityFieldText(1) : QString());
            return;
        }
        if (*row >= self->m->lines.size())
            return;
        ItemLine &line = self->m->lines[*row];
        line.item = *item;
        line.variantId.reset();
        line.variantLabel.clear();
        self->rebuild();
        emit self->changed();
        if (item->hasVariants)
            self->chooseVariantFor(*row);
    });
}

void ItemLinesEditor::removeLine(size_t row)
{
    if (m->fixed || row >= m->lines.size() || (m->keepOne && m->lines.size() <= 1))
        return;
    m->lines.erase(m->lines.begin() + long(row));
    rebuild();
    emit changed();
}

QString ItemLinesEditor::problem() const
{
    for (const ItemLine &line : m->lines) {
        if (const typedtext::Reading r = typedtext::parseQuantity(line.qtyText); !r.ok())
            return line.title() + QStringLiteral(": ") + r.message;
        if (m->actions.chooseVariants && line.needsVariant())
            return chooseVariantMessage(line.item);
    }
    return {};
}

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
    auto *field = new QLineEdit(line.qtyText, widget);
    field->setObjectName(QStringLiteral("qtyField"));
    field->setPlaceholderText(QStringLiteral("Qty"));
    field->setToolTip(QStringLiteral("Qty"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    qtyCell->addWidget(field, 1);
    QLabel *unit = plainLabel(QStringLiteral("qtyUnit"), widget, "secondary");
    unit->setText(line.item.unit);
    unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    qtyCell->addWidget(unit);
    layout->addLayout(qtyCell, 2);
    connect(field, &QLineEdit::textEdited, this, [this, index](const QString &text) {
        if (index < m->lines.size()) {
            m->lines[index].qtyText = text;
            emit changed();
        }
    });
    connect(field, &QLineEdit::returnPressed, this, &ItemLinesEditor::submitted);
    auto *remove = new QToolButton(widget);
    remove->setObjectName(QStringLiteral("removeRowButton"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(remove, Glyph::close, 16, QPalette::WindowText);
    remove->setEnabled(!m->fixed && (!m->keepOne || m->lines.size() > 1));
    layout->addWidget(remove);
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
    return widget;
}

void ItemLinesEditor::rebuild()
{
    // A row may be the sender of what called this: the old rows go once control is back in the event loop.
    while (QLayoutItem *item = m->rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < m->lines.size(); ++i)
        m->rows->addWidget(rowWidget(i));
    m->empty->setVisible(m->lines.empty());
    if (m->addButton)
        m->addButton->setVisible(!m->fixed);
}
