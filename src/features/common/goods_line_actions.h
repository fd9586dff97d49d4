#pragma once

#include "core/parties/records.h"
#include "core/theme/status_chip_colors.h"
#include "features/common/icons.h"
#include "features/common/item_lines_editor.h"

#include <QFuture>

#include <functional>
#include <optional>
#include <utility>

class AppDatabase;
struct BomWithLines;
class PageStack;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// What the goods-line forms (recipes, production runs, job-work challans, orders, dispatches) share.

// The searchable item sheet ("Select item"), without the items of `excludeIds` and, when asked, without
// services. With a page stack it offers "add new item" as the invoice form's picker does: the item form
// opens named as typed, and the item it saves is the pick (none when it is left unsaved).
ItemLinesEditor::Actions goodsLineActions(AppDatabase &db, PageStack *pages, bool excludeServices);

// The item's size-and-colour grid without a price: each size and colour given a quantity, found or made as a
// variant of the item. An item set for sizes and colours with none set up gets the message that says so.
void chooseVariantQuantities(QWidget *caller, AppDatabase &db, const Item &item,
                             std::function<void(const std::vector<VariantQuantity> &)> done);

// The parts every goods-line form (recipe, production run, job-work challan and return, order, dispatch) ends
// with, made one way.
namespace goodsform {

// The caption and a notes box ("notesField") of two lines, Tab moving on, added to the column.
QPlainTextEdit *addNotes(QVBoxLayout *column, QWidget *form, const QString &caption = QStringLiteral("Notes"));
// The button ("partyButton") that picks whom the form is with, added to the column; clicking it picks through
// `pick` and hands the chosen party to `chosen`. A failed pick is said in the message bar.
QPushButton *addPartyButton(QVBoxLayout *column, QWidget *form,
                            std::function<QFuture<std::optional<Party>>(QWidget *)> pick,
                            std::function<void(const Party &)> chosen);
// Shows the party's name on the party button (elided, whole as its tooltip), or `none` when there is no party.
void showPartyOn(QPushButton *button, const std::optional<Party> &party, const QString &none);
// The date button ("dateButton") alone on its row, added to the column.
QPushButton *addDateRow(QVBoxLayout *column, QWidget *form);
// The date button ("dateButton") and a second date's button named `secondName`, side by side.
std::pair<QPushButton *, QPushButton *> addDatePair(QVBoxLayout *column, QWidget *form, const QString &secondName);

// The labour and overhead of a run side by side, "Labour cost" ("labourField") and "Overhead cost"
// ("overheadField"), each with "₹ " inside it and starting at 0; a change in either calls `changed`.
struct RunCostFields
{
    QLineEdit *labour = nullptr;
    QLineEdit *overhead = nullptr;

    RunCostFields(QVBoxLayout *column, QWidget *form, std::function<void()> changed);
    // The first of the two whose text does not read, named with the grammar's message; empty when both read.
    QString unread() const;
};

// The outputs and the goods a manufacturing form consumes, one editor under the other, each with a rule under
// it: the only output cannot be removed, neither editor offers the other's items, and a change in either calls
// `changed`.
struct OutputsAndInputs
{
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *inputs = nullptr;
};
OutputsAndInputs addOutputsAndInputs(QVBoxLayout *column, QWidget *form, ItemLinesEditor::Actions actions,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> outputs,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> inputs,
                                     std::function<void()> changed);
// Fills the editors and the cost fields from a recipe: its outputs and components at the recipe's quantities,
// each line marked with the recipe line it came from, and its typical labour and overhead. `items` are the
// recipe's items in its order, components first, one for each line (as the recipe is read with its items).
void fillFromRecipe(const BomWithLines &bom, const std::vector<Item> &items, const OutputsAndInputs &editors,
                    const RunCostFields &costs);

// The unit costs of a run's outputs on its cost card, in `into` (emptied first): with one output or none the line
// `single` ("unitCostCaption", "unitCostValue") with its figure in bold (its caption too when `boldSingle`);
// with more, the bold `heading` ("byOutputHeading"), a line per output named by `captions`
// ("outputUnitCostCaption", "outputUnitCostValue") and the note that the split follows sale value ("splitNote").
struct UnitCostTexts
{
    QString single;
    QString heading;
    bool boldSingle = false;
};
void showUnitCosts(QVBoxLayout *into, QWidget *card, const UnitCostTexts &texts, const QStringList &captions,
                   const std::vector<double> &unitCosts);

// The "Items" of a document form (a job-work challan, an order): cards of `card`'s fields under the heading,
// "Add item" picking through `pick`, "No items added yet" while there is none.
ItemLinesEditor *documentItems(std::function<QFuture<std::optional<Item>>(QWidget *)> pick, ItemLinesEditor::Card card,
                               QWidget *form);
// A wrapping plain label found by `name`, in the theme's `role` (none: the window's text), bold when asked.
QLabel *detailText(const QString &text, const QString &name, QWidget *parent, const char *role = nullptr,
                   bool bold = false);
// A card (found by `name`) in a tone's fill with the glyph, a bold title and a second line, and `trailing`
// at its end when given.
QFrame *toneCard(StatusTone tone, Glyph glyph, const QString &title, const QString &second, const QString &name,
                 QWidget *parent, QWidget *trailing = nullptr);

// The two questions before cancelling a record, each where a caller gave none: the red-button confirmation
// (`title`, `text`, `button`), then "Reason for cancelling" (with `hint`) confirmed by `button`.
void defaultCancelQuestions(std::function<bool(QWidget *)> &confirmStep,
                            std::function<std::optional<QString>(QWidget *)> &reasonStep, const QString &title,
                            const QString &text, const QString &hint, const QString &button);
// Cancels a record after `confirm` and the reason `askReason` gives (either may back out): `cancel` runs
// with the reason; whatever its outcome, `reload` reads the record again, after saying why it failed.
void cancelAfterAsking(QWidget *screen, const std::function<bool(QWidget *)> &confirm,
                       const std::function<std::optional<QString>(QWidget *)> &askReason,
                       const std::function<QFuture<void>(const QString &reason)> &cancel, std::function<void()> reload);

} // namespace goodsform
