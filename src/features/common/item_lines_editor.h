#pragma once

#include "core/format/typed_number.h"
#include "core/items/records.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLineEdit;
class QToolButton;

// One goods line of a form: the item as read when it was loaded or picked, for an item with sizes and colours
// the variant chosen for the line, and the typed quantity.
struct ItemLine
{
    Item item;
    QString qtyText;
    std::optional<int64_t> variantId{};
    QString variantLabel{}; // "Red / M"
    int source = -1;        // the form's own mark (the recipe line a line came from), kept when a line is split
    QStringList cells{};    // the texts of the form's own columns (a rate, a declared value), in their order

    // A line of an item with sizes and colours that does not say which yet.
    bool needsVariant() const { return item.hasVariants && !variantId; }
    // "T-shirt", or "T-shirt · Red / M" for a line of one variant.
    QString title() const;
};

// A size and colour chosen for a line, with its quantity (0 when none was typed).
struct VariantQuantity
{
    int64_t variantId = 0;
    QString label;
    double qty = 0.0;
};

// The goods lines of a form (a recipe's outputs or components, a production run's outputs or inputs, the
// lines of a job-work challan, an order or a dispatch): a heading with its add button, an optional help
// text, the empty text, and one row per line with the item (a button that changes it), the quantity with the
// item's unit, and a remove button. Picking an item with sizes and colours asks which (one line per size and
// colour given a quantity); a line of such an item that does not say which yet (filled from a recipe) shows
// "Choose size and colour" instead. A form with more to a line than its quantity gives `Card`s: each line is
// then a card with the item's name, captioned fields and the form's own texts.
class ItemLinesEditor : public QWidget
{
    Q_OBJECT
public:
    // A field of a line beside its quantity (a rate, a discount, a declared value, a description).
    struct Column
    {
        QString caption;
        QString name;
        // The text a new line starts with; empty when not given.
        std::function<QString(const Item &)> initial = {};
        // Reads the typed text for `problem()` ("T-shirt: …"); not read when not given.
        std::function<typedtext::Reading(const QString &)> read = {};
        QString placeholder = {};
        QString note = {}; // a small text under the field
        QString noteName = {};
        bool wide = false; // on a row of its own under the others
    };
    // How the lines of a card form look: the quantity's caption and the form's own columns, a text under the
    // item's name and one under the fields (each from the line; none when not given), and a figure beside the
    // name that the form sets through `showAmounts`.
    struct Card
    {
        QString qtyCaption = QStringLiteral("Qty");
        QString qtyInitial = {}; // the quantity a new line starts with
        std::vector<Column> columns = {};
        std::function<QString(const ItemLine &)> subtitle = {};
        QString subtitleName = {};
        std::function<QString(const ItemLine &)> footnote = {};
        QString footnoteName = {};
        QString amountName = {}; // no figure when empty
    };
    // The texts shown and the object names the rows and controls carry.
    struct Texts
    {
        QString heading;
        QString add;   // the add button; none when empty
        QString empty; // shown while there is no line
        QString help = {};
    };
    struct Names
    {
        QString heading;
        QString add;
        QString empty;
        QString row;
        QString help = {};
    };
    struct Actions
    {
        // Picks an item, without those of `excludeIds`.
        std::function<QFuture<std::optional<Item>>(QWidget *, const std::set<int64_t> &excludeIds)> pickItem;
        // Asks which sizes and colours of the item, with their quantities; answers once, or not at all when
        // dismissed. Without it the lines name items alone (a recipe's do), whether they have variants or not.
        std::function<void(QWidget *, const Item &, std::function<void(const std::vector<VariantQuantity> &)>)>
            chooseVariants;
        // The items the picker leaves out (the other list's); none when not given.
        std::function<std::set<int64_t>()> excluded;
    };

    ItemLinesEditor(Texts texts, Names names, Actions actions, QWidget *parent = nullptr);
    // Lines as cards of `card`'s fields.
    ItemLinesEditor(Texts texts, Names names, Actions actions, Card card, QWidget *parent = nullptr);
    ~ItemLinesEditor() override;

    const std::vector<ItemLine> &lines() const;
    bool isEmpty() const;
    // The items of the lines.
    std::set<int64_t> itemIds() const;
    // What the lines hold (items, sizes and colours, quantities), for telling an edited form from an untouched one.
    QStringList state() const;
    void setLines(std::vector<ItemLine> lines);
    // Sets one line's quantity text (the form's rescaling).
    void setQtyText(size_t index, const QString &text);
    // The figures beside the lines' names, in the lines' order (a card form's line amounts).
    void showAmounts(const QStringList &texts);
    // The quantity field of the first line, if any.
    QWidget *firstField() const;

    // Adds a line of the item with the quantity text (else the card's first quantity) and the columns' first
    // texts; for an item with sizes and colours asks which first.
    void addItem(const Item &item, const QString &qtyText = {});
    // The item picker for a new line (none) or for changing a line's item.
    void pick(std::optional<size_t> row);
    // Asks which size and colour a line of an item with variants is for: the first one given takes the line,
    // the others follow it as lines of their own (with the same mark).
    void chooseVariantFor(size_t row);
    void removeLine(size_t row);

    // Items fixed (a recipe chose them): no add button, no change of item, no removal.
    void setFixed(bool fixed);
    // The last line cannot be removed.
    void setKeepOne(bool keepOne);
    // The first line whose quantity or a column with a reader does not read, or that still waits for its size
    // and colour, named with its message ("T-shirt: …"); empty when every line reads.
    QString problem() const;

signals:
    // A line was added, removed, changed or its quantity typed.
    void changed();
    // The line at `row` was removed (before `changed`).
    void removed(size_t row);
    // Enter in a quantity field.
    void submitted();

private:
    void rebuild();
    QWidget *rowWidget(size_t index);
    QWidget *cardWidget(size_t index);
    QLineEdit *qtyField(const ItemLine &line, QWidget *parent, size_t index);
    QToolButton *removeButton(QWidget *parent, size_t index);
    QLineEdit *cellField(size_t index, size_t column, QWidget *parent);
    std::vector<ItemLine> linesFor(const ItemLine &base, const std::vector<VariantQuantity> &chosen) const;

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The message for a line of an item with sizes and colours that does not say which.
QString chooseVariantMessage(const Item &item);

