#pragma once

#include "data/database/items/item_queries.h"

#include <QFrame>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class QLineEdit;
struct ItemVariantLists;

// The "Sizes & colours" part of the item form: the colours and sizes an item comes in, typed into two chip
// editors (Enter, or leaving the input, adds what was typed unless it is blank or already listed; a chip's mark
// removes it), and the opening stock of each colour and size in a grid. A cell is kept by its colour and size
// while the form is open, so a colour removed and added back shows what was typed in its cells again. "Copy
// from another item" replaces both lists by those of another item sold by size and colour; the cells stay.
class ItemVariantSection : public QFrame
{
    Q_OBJECT
public:
    // Picks the item to copy from; none when the user chose nothing.
    using PickItem = std::function<std::optional<int64_t>(const std::vector<Item> &items)>;

    ItemVariantSection(AppDatabase &db, PickItem pick, QWidget *parent = nullptr);
    ~ItemVariantSection() override;

    // The key of one opening-stock cell: the colour, the character 1 and the size (empty for none).
    static QString cellKey(const QString &colour, const QString &size);

    // The stored lists and openings of an item are in: the section shows them in place of its spinner.
    void showStored(const ItemVariantLists &stored);
    // Nothing to load (a new item): the section shows at once.
    void showEmpty();
    bool isLoaded() const;

    const QStringList &colours() const;
    const QStringList &sizes() const;
    const QHash<QString, QString> &cells() const;
    // Replaces both lists; the cells stay as typed.
    void setLists(const QStringList &colours, const QStringList &sizes);
    // Adds what is typed in the two inputs, as Enter would, so a value typed without Enter counts too.
    void commitInputs();
    // The opening of every listed colour and size that has a cell, in list order.
    std::vector<ItemVariantOpening> openings() const;

    // Offers the items to copy from, leaving out `except` (the item being edited).
    void copyFromAnotherItem(std::optional<int64_t> except);
signals:
    // "Copy from another item" was pressed.
    void copyAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *chipEditor(const QString &label, bool colours);
    void commitInput(bool colours);
    void rebuildChips(bool colours);
    void rebuildGrid();

    struct Parts;
    std::unique_ptr<Parts> m;
};
