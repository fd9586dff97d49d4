/*
 * Builds the widgets and asynchronous steps that forms listing goods share. Picking an item ends
 * in one shared promise: the database read, the search sheet and the item form can each settle it,
 * and the first to do so wins. Picking variants chains a read, a grid sheet and an id lookup, then
 * reports through a callback. The `goodsform` builders add widgets to a caller's column and hand
 * back raw pointers, which Qt's parent ownership ties to the form; their signals are connected
 * with the form as context, so they stop with it. Cancelling asks two questions, runs the given
 * step and reloads on either outcome.
 */
#include "features/common/goods_line_actions.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/platform/future_steps.h"
#include "data/database/manufacturing/manufacturing_queries.h"
#include "data/database/vouchers/invoice_extras_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/divider.h"
#include "features/common/entry_form_parts.h"
#include "features/common/error_text.h"
#include "features/common/form_page.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/routes.h"
#include "features/common/search_sheet.h"
#include "features/common/variant_grid_sheet.h"
#include "features/common/when_done.h"
#include "services/vouchers/invoice_extras.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace {

using ItemPromise = std::shared_ptr<QPromise<std::optional<Item>>>;

// Settles the promise once. Several callbacks hold the same promise, so an answer that comes after
// the first is dropped here instead of being added to a finished future.
void _answer(const ItemPromise &promise, std::optional<Item> item)
{
    if (promise->future().isFinished())
        return;
    promise->addResult(std::move(item));
    promise->finish();
}

// The item form opened on the stack, named as typed: the item it saves is the answer.
void _newItem(PageStack &pages, const QString &name, const ItemPromise &promise)
{
    QWidget *page = pages.open(route::ItemForm{.suggestedName = name,
                                               .saved = [promise](const Item &item) { _answer(promise, item); },
                                               .left = [promise] { _answer(promise, std::nullopt); }});
    // With no page opened there is no form left to report back, so the pick ends here as none;
    // otherwise the caller's future would stay open.
    if (!page)
        _answer(promise, std::nullopt);
}

} // namespace

// `db` is held by reference and `pages` by plain pointer inside the returned actions, so both must
// outlive the editor that uses them. A null `pages` is allowed and turns off adding a new item.
ItemLinesEditor::Actions goodsLineActions(AppDatabase &db, PageStack *pages, bool excludeServices)
{
    ItemLinesEditor::Actions actions;
    actions.pickItem = [&db, pages, excludeServices](QWidget *caller, const std::set<int64_t> &excludeIds) {
        auto promise = std::make_shared<QPromise<std::optional<Item>>>();
        // The promise lives on in the callbacks that share it, since this function returns long
        // before the user answers. Letting the last share go unanswered would cancel the future,
        // so each path below ends in `_answer` or passes the promise on.
        promise->start();
        QFuture<std::optional<Item>> future = promise->future();
        QPointer<QWidget> guard(caller);
        // The step receives the finished future, not its value, so a failed read is caught here.
        // The caller is watched through a QPointer, because it may be closed while the read runs.
        futures::next(invoiceform::itemsByName(db), [guard, promise, pages, excludeIds,
                                                     excludeServices](QFuture<std::vector<Item>> read) {
            std::vector<Item> all;
            try {
                all = read.result();
            } catch (const std::exception &e) {
                if (guard)
                    showMessage(guard, errorText(FailedAction::load, e));
                // The failure becomes an answer of none: the user has been told already if the
                // caller still exists, and whoever waits on the future gets no second error to
                // show.
                _answer(promise, std::nullopt);
                return;
            }
            // A caller that was closed or hidden during the read gets no sheet popping up over
            // another screen.
            if (!guard || !guard->isVisible()) {
                _answer(promise, std::nullopt);
                return;
            }
            // The sheet answers with an index into its labels, so the filtered list is kept,
            // unchanged, until then. The loop below adds one entry to each of the three lists per
            // item, which keeps position n the same item everywhere.
            const auto items =
                std::make_shared<const std::vector<Item>>(pickableItems(all, excludeIds, excludeServices));
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select item");
            for (const Item &item : *items) {
                options.labels << item.name;
                options.subtitles << (item.isService ? item.unit + QStringLiteral(" · Service") : item.unit);
                // An item without a code still adds an entry; skipping it would shift the search
                // texts of the items after it.
                options.searchTexts << item.code.value_or(QString());
            }
            if (pages)
                options.newNoun = QStringLiteral("item");
            // A chosen row answers at once, while adding a new item passes the promise on to the
            // item form. Anything else, such as closing the sheet, answers none.
            showSearchSheet(guard, options, [promise, pages, items](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer))
                    _answer(promise, items->at(size_t(chosen->index)));
                else if (const auto *add = std::get_if<SearchAddNew>(&answer); add && pages)
                    _newItem(*pages, add->text, promise);
                else
                    _answer(promise, std::nullopt);
            });
        });
        return future;
    };
    actions.chooseVariants = [&db](QWidget *caller, const Item &item,
                                   std::function<void(const std::vector<VariantQuantity> &)> done) {
        chooseVariantQuantities(caller, db, item, std::move(done));
    };
    return actions;
}

// Runs in three steps: read the grid's data, let the user fill the sheet, then turn the filled
// cells into variant ids. `done` is called after the last step alone; a failure, an item with no
// colours or sizes, or a sheet with nothing to add leaves it uncalled. The item is captured by
// copy because the caller's reference may be gone when the read ends.
void chooseVariantQuantities(QWidget *caller, AppDatabase &db, const Item &item,
                             std::function<void(const std::vector<VariantQuantity> &)> done)
{
    onResult(
        invoiceform::variantGridData(db, item.id), caller,
        [caller, &db, item, done = std::move(done)](const invoiceform::VariantGridData &data) {
            if (data.colours.isEmpty() && data.sizes.isEmpty()) {
                showMessage(caller, noVariantsText(item));
                return;
            }
            // Shared with the handler below, which still needs the grid's cells and item id after
            // this callback has returned.
            auto grid = std::make_shared<const VariantGrid>(
                VariantGrid::build(item, false, data.colours, data.sizes, data.variants, data.stock));
            auto *sheet = new VariantGridSheet(*grid, caller, false, QStringLiteral("Add lines"));
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(
                sheet, &VariantGridSheet::added, caller, [caller, &db, grid, done](const VariantGridAnswer &a) {
                    const std::vector<VariantGrid::Cell> cells = grid->cellsToAdd(a.cellTexts);
                    if (cells.empty())
                        return;
                    onResult(
                        invoiceform::variantIdsFor(db, grid->item.id, VariantGrid::keysOf(cells)), caller,
                        [cells, done](const std::vector<int64_t> &ids) {
                            // Ids are matched to cells by position, so the lookup has to keep the
                            // order of the keys it was given. The loop stops at the shorter list:
                            // three cells and two ids give two lines.
                            std::vector<VariantQuantity> chosen;
                            for (size_t i = 0; i < cells.size() && i < ids.size(); ++i)
                                chosen.push_back({ids[i], variantLabel(cells[i].colour, cells[i].size), cells[i].qty});
                            done(chosen);
                        },
                        [caller](std::exception_ptr error) {
                            showMessage(caller, errorText(FailedAction::save, error));
                        });
                });
            // `open` returns at once and does not wait for the answer, which is why the sheet is
            // on the heap and deletes itself when closed.
            sheet->open();
        },
        [caller](std::exception_ptr error) { showMessage(caller, errorText(FailedAction::load, error)); });
}

namespace goodsform {

QPlainTextEdit *addNotes(QVBoxLayout *column, QWidget *form, const QString &caption)
{
    column->addWidget(makeFieldCaption(caption, form));
    auto *notes = new QPlainTextEdit(form);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setTabChangesFocus(true);
    // Two text lines plus 16 px of room: a line spacing of 18 gives a height of 52.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(notes);
    return notes;
}

QPushButton *addPartyButton(QVBoxLayout *column, QWidget *form,
                            std::function<QFuture<std::optional<Party>>(QWidget *)> pick,
                            std::function<void(const Party &)> chosen)
{
    auto *button = new QPushButton(form);
    button->setObjectName(QStringLiteral("partyButton"));
    // In a dialog an auto-default button can take the Enter key, which would open the picker
    // instead of submitting the form.
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::person, 18, QPalette::ButtonText);
    column->addWidget(button);
    // A pick that ends with no party leaves the form's present party as it is, since `chosen` is
    // not called.
    QObject::connect(button, &QPushButton::clicked, form, [form, pick = std::move(pick), chosen = std::move(chosen)] {
        onResult(
            pick(form), form,
            [chosen](const std::optional<Party> &party) {
                if (party)
                    chosen(*party);
            },
            [form](std::exception_ptr error) { showMessage(form, errorText(FailedAction::load, error)); });
    });
    return button;
}

void showPartyOn(QPushButton *button, const std::optional<Party> &party, const QString &none)
{
    const QString text = party ? party->name : none;
    // Shortened to 520 px before escaping: the width is then measured on the text as shown, and
    // the cut cannot split an escaped ampersand. The tooltip takes the unescaped text.
    button->setText(escapeAmpersands(button->fontMetrics().elidedText(text, Qt::ElideRight, 520)));
    button->setToolTip(text);
}

QPushButton *addDateRow(QVBoxLayout *column, QWidget *form)
{
    QPushButton *button = makeDateButton(QStringLiteral("dateButton"), form);
    button->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch();
    column->addLayout(row);
    return button;
}

std::pair<QPushButton *, QPushButton *> addDatePair(QVBoxLayout *column, QWidget *form, const QString &secondName)
{
    QPushButton *first = makeDateButton(QStringLiteral("dateButton"), form);
    first->setAutoDefault(false);
    QPushButton *second = makeDateButton(secondName, form);
    second->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    column->addLayout(row);
    return {first, second};
}

RunCostFields::RunCostFields(QVBoxLayout *column, QWidget *form, std::function<void()> changed)
{
    auto *costs = new QHBoxLayout;
    // The tuples carry the addresses of the two members, so writing through `field` in the loop is
    // what sets `labour` and `overhead`.
    for (auto [caption, name, field] :
         {std::tuple{QStringLiteral("Labour cost"), QStringLiteral("labourField"), &labour},
          std::tuple{QStringLiteral("Overhead cost"), QStringLiteral("overheadField"), &overhead}}) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(makeFieldCaption(caption, form));
        *field = new QLineEdit(typedtext::amountFieldText(0), form);
        (*field)->setObjectName(name);
        (*field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The prefix is a child laid over the field, not part of its text, so parsing never sees
        // the currency sign. The left margin keeps typed digits clear of it: a prefix 14 px wide
        // gives a margin of 18.
        auto *prefix = new QLabel(QStringLiteral("₹ "), *field);
        prefix->setObjectName(name + QStringLiteral("Prefix"));
        prefix->setProperty("role", "secondary");
        (*field)->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
        prefix->move(8, 0);
        prefix->setFixedHeight((*field)->sizeHint().height());
        cell->addWidget(*field);
        costs->addLayout(cell, 1);
        // Connected after the starting text is set, so building the fields does not call
        // `changed`.
        QObject::connect(*field, &QLineEdit::textChanged, form, changed);
    }
    column->addLayout(costs);
}

QString RunCostFields::unread() const
{
    // Labour is tried before overhead, so when neither reads the message is about labour;
    // correcting it brings up the other on the next call.
    for (const auto &[caption, field] :
         {std::pair{QStringLiteral("Labour cost"), labour}, std::pair{QStringLiteral("Overhead cost"), overhead}})
        if (const typedtext::Reading r = typedtext::parseAmount(field->text()); !r.ok())
            return caption + QStringLiteral(": ") + r.message;
    return {};
}

OutputsAndInputs addOutputsAndInputs(QVBoxLayout *column, QWidget *form, ItemLinesEditor::Actions actions,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> outputs,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> inputs,
                                     std::function<void()> changed)
{
    OutputsAndInputs made;
    // Each editor asks for the other's items only when an item is picked, after both are made.
    auto other = std::make_shared<OutputsAndInputs>();
    // `excluded` is set anew before each editor is made, so that each looks at the other one. The
    // closures go through the shared `other` because `made` is a local returned by value; its
    // pointers are still null until it is filled below, so calling `excluded` earlier would
    // dereference null.
    actions.excluded = [other] { return other->inputs->itemIds(); };
    made.outputs = new ItemLinesEditor(std::move(outputs.first), std::move(outputs.second), actions, form);
    made.outputs->setKeepOne(true);
    column->addWidget(made.outputs);
    column->addWidget(divider(form, QStringLiteral("divider")));
    actions.excluded = [other] { return other->outputs->itemIds(); };
    made.inputs = new ItemLinesEditor(std::move(inputs.first), std::move(inputs.second), actions, form);
    column->addWidget(made.inputs);
    column->addWidget(divider(form, QStringLiteral("divider")));
    *other = made;
    // Connected last, so signals sent during the set-up above do not reach `changed`.
    for (ItemLinesEditor *editor : {made.outputs, made.inputs})
        QObject::connect(editor, &ItemLinesEditor::changed, form, changed);
    return made;
}

// `items` must hold at least as many entries as the recipe has lines and outputs together, as the
// indexing is unchecked. `at` runs on through both loops while `i` restarts: with three components
// and two outputs, items 0 to 2 become inputs and items 3 and 4 outputs, yet the outputs are
// marked 0 and 1, their places in the recipe's own output list.
void fillFromRecipe(const BomWithLines &bom, const std::vector<Item> &items, const OutputsAndInputs &editors,
                    const RunCostFields &costs)
{
    std::vector<ItemLine> outputs, inputs;
    size_t at = 0;
    for (size_t i = 0; i < bom.lines.size(); ++i)
        inputs.push_back({items[at++], typedtext::quantityFieldText(bom.lines[i].qty, true), {}, {}, int(i)});
    for (size_t i = 0; i < bom.outputs.size(); ++i)
        outputs.push_back({items[at++], typedtext::quantityFieldText(bom.outputs[i].qty, true), {}, {}, int(i)});
    editors.inputs->setLines(std::move(inputs));
    editors.outputs->setLines(std::move(outputs));
    // Setting a differing text emits `textChanged`, so this can run the form's `changed`; by then
    // both editors have their lines.
    costs.labour->setText(typedtext::amountFieldText(bom.bom.defaultLabourCost));
    costs.overhead->setText(typedtext::amountFieldText(bom.bom.defaultOverheadCost));
}

// The number of captions, not of costs, picks the layout. With one caption or none, a missing cost
// shows as 0; with more, there must be a cost for every caption, since `at` throws when the list
// is shorter.
void showUnitCosts(QVBoxLayout *into, QWidget *card, const UnitCostTexts &texts, const QStringList &captions,
                   const std::vector<double> &unitCosts)
{
    // Nothing here is the sender of what called this: the old lines go at once.
    clearLayoutItems(into);
    const auto line = [&](const QString &caption, double amount, const QString &name, bool boldCaption,
                          bool boldValue) {
        auto *row = new QWidget(card);
        row->setObjectName(name);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // Created empty because the text is cut to 360 px using the label's own font, which may be
        // bold. Wrapping is turned off so the caption stays on one line, and the tooltip keeps it
        // whole.
        QLabel *left = detailText({}, name + QStringLiteral("Caption"), row, nullptr, boldCaption);
        left->setWordWrap(false);
        left->setText(left->fontMetrics().elidedText(caption, Qt::ElideRight, 360));
        left->setToolTip(caption);
        h->addWidget(left, 1);
        h->addWidget(detailText(inr(amount), name + QStringLiteral("Value"), row, nullptr, boldValue));
        into->addWidget(row);
    };
    if (captions.size() <= 1) {
        line(texts.single, unitCosts.empty() ? 0.0 : unitCosts.front(), QStringLiteral("unitCost"), texts.boldSingle,
             true);
        return;
    }
    into->addWidget(detailText(texts.heading, QStringLiteral("byOutputHeading"), card, nullptr, true));
    // These rows share the same object names, so a lookup by name must expect several matches and
    // tell them apart by order.
    for (qsizetype i = 0; i < captions.size(); ++i)
        line(captions[i], unitCosts.at(size_t(i)), QStringLiteral("outputUnitCost"), false, false);
    into->addWidget(detailText(QStringLiteral("Split by each output's relative sale value."),
                               QStringLiteral("splitNote"), card, "secondary"));
}

ItemLinesEditor *documentItems(std::function<QFuture<std::optional<Item>>(QWidget *)> pick, ItemLinesEditor::Card card,
                               QWidget *form)
{
    ItemLinesEditor::Actions actions;
    // The ids already on the form are dropped here, so `pick` alone decides whether an item can be
    // chosen twice.
    actions.pickItem = [pick = std::move(pick)](QWidget *caller, const std::set<int64_t> &) { return pick(caller); };
    return new ItemLinesEditor(
        {QStringLiteral("Items"), QStringLiteral("Add item"), QStringLiteral("No items added yet")},
        {QStringLiteral("itemsHeading"), QStringLiteral("addItemButton"), QStringLiteral("noItemsText"),
         QStringLiteral("lineCard")},
        std::move(actions), std::move(card), form);
}

QLabel *detailText(const QString &text, const QString &name, QWidget *parent, const char *role, bool bold)
{
    QLabel *label = wrappedLabel(text, parent, role, name);
    if (bold) {
        // Works on a copy of the label's font, so its family and size stay and the weight alone
        // changes.
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QFrame *toneCard(StatusTone tone, Glyph glyph, const QString &title, const QString &second, const QString &name,
                 QWidget *parent, QWidget *trailing)
{
    const ChipColors colors = chipColors(tone);
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    // The `#name` selector keeps the fill and rounded corners on this frame and off its child
    // labels. `name` goes into the style sheet as is, so it has to be a valid identifier there.
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }").arg(name, colors.bg.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(makeGlyphLabel(glyph, colors.fg, 22, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(detailText(title, name + QStringLiteral("Title"), card, nullptr, true));
    texts->addWidget(detailText(second, name + QStringLiteral("Text"), card, "secondary"));
    row->addLayout(texts, 1);
    // Adding `trailing` to the row makes the card its parent, so it is deleted with the card.
    if (trailing)
        row->addWidget(trailing);
    return card;
}

// Fills the caller's own function variables in place and leaves one that is already set alone. The
// texts are captured by value, since the steps run long after these references have ended.
void defaultCancelQuestions(std::function<bool(QWidget *)> &confirmStep,
                            std::function<std::optional<QString>(QWidget *)> &reasonStep, const QString &title,
                            const QString &text, const QString &hint, const QString &button)
{
    if (!confirmStep)
        confirmStep = [=](QWidget *caller) { return confirm(caller, title, text, button, true); };
    if (!reasonStep)
        reasonStep = [=](QWidget *caller) {
            return askReason(caller, QStringLiteral("Reason for cancelling"), hint, button);
        };
}

// Both questions must be set, because calling an empty function throws; `defaultCancelQuestions`
// can fill them beforehand. Inside this function the parameters `confirm` and `askReason` hide the
// dialog functions of the same names.
void cancelAfterAsking(QWidget *screen, const std::function<bool(QWidget *)> &confirm,
                       const std::function<std::optional<QString>(QWidget *)> &askReason,
                       const std::function<QFuture<void>(const QString &reason)> &cancel, std::function<void()> reload)
{
    if (!confirm(screen))
        return;
    const std::optional<QString> reason = askReason(screen);
    // Tests whether a reason was given at all, not its content: an empty text still goes on to
    // `cancel`, and backing out stops here with nothing changed or reloaded.
    if (!reason)
        return;
    onResult(
        cancel(*reason), screen, [reload] { reload(); },
        [screen, reload](std::exception_ptr error) {
            // The record stays as stored; say so rather than leave the press unanswered.
            showMessage(screen, errorText(FailedAction::cancel, error), 4000);
            reload();
        });
}

} // namespace goodsform
