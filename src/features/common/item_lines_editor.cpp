#include "features/common/item_lines_editor.h"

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

ItemLinesEditor::ItemLinesEditor(Texts texts, Names names, Actions actions, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_names(std::move(names)), m_actions(std::move(actions))
{
    setObjectName(m_names.row + QStringLiteral("Lines"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(_linesText(m_texts.heading, m_names.heading, this, "heading"), 1);
    if (!m_texts.add.isEmpty()) {
        auto *add = new QPushButton(m_texts.add, this);
        add->setObjectName(m_names.add);
        add->setProperty("flat", true);
        add->setAutoDefault(false);
        setGlyphIcon(add, Glyph::add, 18, QPalette::Highlight);
        head->addWidget(add);
        connect(add, &QPushButton::clicked, this, [this] { pick(std::nullopt); });
        m_addButton = add;
    }
    column->addLayout(head);
    if (!m_texts.help.isEmpty())
        column->addWidget(_linesText(m_texts.help, m_names.help, this, "secondary"));
    m_empty = _linesText(m_texts.empty, m_names.empty, this, "secondary");
    column->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    rebuild();
}

std::set<int64_t> ItemLinesEditor::itemIds() const
{
    std::set<int64_t> ids;
    for (const ItemLine &line : m_lines)
        ids.insert(line.item.id);
    return ids;
}

QStringList ItemLinesEditor::state() const
{
    QStringList out;
    for (const ItemLine &line : m_lines)
        out << QString::number(line.item.id) + u'/' + QString::number(line.variantId.value_or(0)) + u'/' + line.qtyText;
    return out;
}

void ItemLinesEditor::setLines(std::vector<ItemLine> lines)
{
    m_lines = std::move(lines);
    rebuild();
}

void ItemLinesEditor::setQtyText(size_t index, const QString &text)
{
    if (index >= m_lines.size())
        return;
    m_lines[index].qtyText = text;
    rebuild();
}

void ItemLinesEditor::setFixed(bool fixed)
{
    m_fixed = fixed;
    rebuild();
}

void ItemLinesEditor::setKeepOne(bool keepOne)
{
    m_keepOne = keepOne;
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
    if (!item.hasVariants || !m_actions.chooseVariants) {
        m_lines.push_back(std::move(line));
        rebuild();
        emit changed();
        return;
    }
    QPointer<ItemLinesEditor> self(this);
    m_actions.chooseVariants(this, item, [self, line](const std::vector<VariantQuantity> &chosen) {
        if (!self || chosen.empty())
            return;
        for (ItemLine &l : self->linesFor(line, chosen))
            self->m_lines.push_back(std::move(l));
        self->rebuild();
        emit self->changed();
    });
}

void ItemLinesEditor::chooseVariantFor(size_t row)
{
    if (row >= m_lines.size() || !m_lines[row].item.hasVariants || !m_actions.chooseVariants)
        return;
    const ItemLine base = m_lines[row];
    QPointer<ItemLinesEditor> self(this);
    m_actions.chooseVariants(this, base.item, [self, row, base](const std::vector<VariantQuantity> &chosen) {
        // The line may have gone or changed meanwhile.
        if (!self || chosen.empty() || row >= self->m_lines.size() || self->m_lines[row].item.id != base.item.id)
            return;
        std::vector<ItemLine> replacing = self->linesFor(self->m_lines[row], chosen);
        self->m_lines.erase(self->m_lines.begin() + long(row));
        self->m_lines.insert(self->m_lines.begin() + long(row), replacing.begin(), replacing.end());
        self->rebuild();
        emit self->changed();
    });
}

void ItemLinesEditor::pick(std::optional<size_t> row)
{
    if (m_fixed || !m_actions.pickItem)
        return;
    const std::set<int64_t> exclude = m_actions.excluded ? m_actions.excluded() : std::set<int64_t>{};
    QPointer<ItemLinesEditor> self(this);
    m_actions.pickItem(this, exclude).then(this, [self, row](QFuture<std::optional<Item>> done) {
        std::optional<Item> item;
        try {
            item = done.result();
        } catch (...) {
            return;
        }
        if (!self || !item)
            return;
        if (!row) {
            self->addItem(*item, self->m_lines.empty() && self->m_keepOne ? typedtext::quantityFieldText(1) : QString());
            return;
        }
        if (*row >= self->m_lines.size())
            return;
        ItemLine &line = self->m_lines[*row];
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
    if (m_fixed || row >= m_lines.size() || (m_keepOne && m_lines.size() <= 1))
        return;
    m_lines.erase(m_lines.begin() + long(row));
    rebuild();
    emit changed();
}

QString ItemLinesEditor::problem() const
{
    for (const ItemLine &line : m_lines) {
        if (const typedtext::Reading r = typedtext::parseQuantity(line.qtyText); !r.ok())
            return line.title() + QStringLiteral(": ") + r.message;
        if (m_actions.chooseVariants && line.needsVariant())
            return chooseVariantMessage(line.item);
    }
    return {};
}

QWidget *ItemLinesEditor::rowWidget(size_t index)
{
    const ItemLine &line = m_lines[index];
    auto *widget = new QWidget(this);
    widget->setObjectName(m_names.row);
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
    itemButton->setEnabled(!m_fixed);
    layout->addWidget(itemButton, 3);
    connect(itemButton, &QPushButton::clicked, this, [this, index] { pick(index); });
    if (m_actions.chooseVariants && line.needsVariant()) {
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
        if (index < m_lines.size()) {
            m_lines[index].qtyText = text;
            emit changed();
        }
    });
    connect(field, &QLineEdit::returnPressed, this, &ItemLinesEditor::submitted);
    auto *remove = new QToolButton(widget);
    remove->setObjectName(QStringLiteral("removeRowButton"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(remove, Glyph::close, 16, QPalette::WindowText);
    remove->setEnabled(!m_fixed && (!m_keepOne || m_lines.size() > 1));
    layout->addWidget(remove);
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
    return widget;
}

void ItemLinesEditor::rebuild()
{
    // A row may be the sender of what called this: the old rows go once control is back in the event loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_rows->addWidget(rowWidget(i));
    m_empty->setVisible(m_lines.empty());
    if (m_addButton)
        m_addButton->setVisible(!m_fixed);
}
