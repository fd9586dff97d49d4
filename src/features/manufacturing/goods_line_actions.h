#pragma once

#include "core/theme/status_chip_colors.h"
#include "data/tables/parties_table.h"
#include "features/common/icons.h"
#include "features/common/item_lines_editor.h"
#include "features/common/when_done.h"

#include <QFuture>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class AppDatabase;
class BusyButton;
class QFrame;
class QLabel;
class QPushButton;
class PageStack;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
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
// The filled save button ("saveButton") with its busy text, added to the column with the stretch below it;
// clicking it calls `save`.
BusyButton *addSaveButton(QVBoxLayout *column, QWidget *form, const QString &text, std::function<void()> save);
// The form in its scroll area ("formScroll"), centred at the forms' width.
QScrollArea *scrolled(QWidget *form, QWidget *parent);
// A thin rule in the outline colour ("divider").
QFrame *divider(QWidget *parent);
// A wrapping plain label found by `name`, in the theme's `role`.
QLabel *wrappedText(const QString &text, const QString &name, QWidget *parent, const char *role = "secondary");
// The button ("partyButton") that picks whom the form is with, added to the column; clicking it picks through
// `pick` and hands the chosen party to `chosen`.
QPushButton *addPartyButton(QVBoxLayout *column, QWidget *form,
                            std::function<QFuture<std::optional<Party>>(QWidget *)> pick,
                            std::function<void(const Party &)> chosen);
// The date button ("dateButton") alone on its row, added to the column.
QPushButton *addDateRow(QVBoxLayout *column, QWidget *form);
// The date button ("dateButton") and a second date's button named `secondName`, side by side.
std::pair<QPushButton *, QPushButton *> addDatePair(QVBoxLayout *column, QWidget *form, const QString &secondName);
// Saves through `saving` with the button busy and `busy` set: when it is done `done` runs; when it fails the
// button and `busy` are free again and the failure is shown, the input kept.
void saveThen(QWidget *screen, QFuture<int64_t> saving, BusyButton *button, bool &busy, std::function<void()> done);

// The outputs and the goods a manufacturing form consumes, one editor under the other, each with a rule under
// it: the only output cannot be removed, neither editor offers the other's items, a change in either calls
// `changed` and Enter in either `submit`.
struct OutputsAndInputs
{
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *inputs = nullptr;
};
OutputsAndInputs addOutputsAndInputs(QVBoxLayout *column, QWidget *form, ItemLinesEditor::Actions actions,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> outputs,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> inputs,
                                     std::function<void()> changed, std::function<void()> submit);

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

// The frame of a record's page (a production run, a job-work challan): the title bar, with the back arrow when
// `close` is given, over its states: loading first, then the record in a scroll area ("detailScroll").
struct DetailFrame
{
    QStackedWidget *pages = nullptr;
    QScrollArea *scroll = nullptr;

    DetailFrame(QWidget *screen, const QString &title, std::function<void()> close);
    // A new body for the record: a column with the record's spacing.
    static QVBoxLayout *newBody(QWidget *&body);
    // Shows `body` (after its last row) in place of the one before, at the records' width.
    void show(QWidget *body);

    // Reads the record into `into` (none when there is no such record), then calls `read`; a failed read is
    // said in the message bar and leaves the page as it was.
    template <class T>
    static void readRecord(QWidget *screen, QFuture<std::optional<T>> reading, std::optional<T> &into,
                           std::function<void()> read)
    {
        whenDone(reading, screen, [screen, &into, read = std::move(read)](QFuture<std::optional<T>> done) {
            try {
                into = done.result();
            } catch (...) {
                readFailed(screen, std::current_exception());
                return;
            }
            read();
        });
    }
    static void readFailed(QWidget *screen, std::exception_ptr error);
};

// Cancels a record after `confirm` and the reason `askReason` gives (either may back out): `cancel` runs
// with the reason; whatever its outcome, `reload` reads the record again, after saying why it failed.
void cancelAfterAsking(QWidget *screen, const std::function<bool(QWidget *)> &confirm,
                       const std::function<std::optional<QString>(QWidget *)> &askReason,
                       const std::function<QFuture<void>(const QString &reason)> &cancel, std::function<void()> reload);

} // namespace goodsform
