/*
 * Supplies the item picking, variant choice and shared widgets that goods forms and detail screens
 * are built from. The callbacks from goodsLineActions load the items, show a search sheet and
 * settle a promise with the chosen item, a newly saved one or nothing. Choosing variants chains a
 * read, a grid sheet and an id lookup before the quantities reach the caller. The goodsform
 * helpers lay out the form parts and carry saves and cancellations through to their result or an
 * error message. The database is held by reference in the callbacks, so it must outlive them.
 */
#include "features/manufacturing/goods_line_actions.h"

#include "data/database/invoice_extras_queries.h"
#include "data/database/invoice_form_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/common/busy_button.h"
#include "features/common/centred_column.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/routes.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/items/item_form_screen.h"
#include "features/vouchers/invoice_extras_dialogs.h"
#include "features/vouchers/search_sheet.h"
#include "services/vouchers/invoice_extras.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using ItemPromise = std::shared_ptr<QPromise<std::optional<Item>>>;

// The first answer wins and later ones are ignored. This lets several signals report on the same
// promise without ordering them, as _newItem does with saving and closing.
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
    // The opened page may be the form itself or a wrapper with the form inside, so both are tried.
    QWidget *page = pages.open(route::ItemForm{.suggestedName = name});
    auto *form = page ? (qobject_cast<ItemFormScreen *>(page) ? qobject_cast<ItemFormScreen *>(page)
                                                              : page->findChild<ItemFormScreen *>())
                      : nullptr;
    if (!form) {
        // Without a form no signal would ever come, so the promise is settled here to keep the
        // caller's future from waiting forever.
        _answer(promise, std::nullopt);
        return;
    }
    QObject::connect(form, &ItemFormScreen::savedItem, qApp, [promise](const Item &item) { _answer(promise, item); });
    // This also fires when the form goes away after a save, but by then the saved item has been
    // answered and the empty answer is dropped. It counts only when the form closes unsaved.
    QObject::connect(form, &QObject::destroyed, qApp, [promise] { _answer(promise, std::nullopt); });
}

} // namespace

// The callbacks keep db by reference and pages as a plain pointer, so both must live as long as
// the returned actions are used. A null pages turns off adding a new item.
ItemLinesEditor::Actions goodsLineActions(AppDatabase &db, PageStack *pages, bool excludeServices)
{
    ItemLinesEditor::Actions actions;
    actions.pickItem = [&db, pages, excludeServices](QWidget *caller, const std::set<int64_t> &excludeIds) {
        auto promise = std::make_shared<QPromise<std::optional<Item>>>();
        promise->start();
        QFuture<std::optional<Item>> future = promise->future();
        // The caller can be destroyed while the items load; the guarded pointer then becomes null
        // instead of dangling.
        QPointer<QWidget> guard(caller);
        invoiceform::itemsByName(db)
            .then(qApp,
                  [guard, promise, pages, excludeIds, excludeServices](const std::vector<Item> &all) {
                      // A caller that is gone or hidden gets no sheet, but its promise is still
                      // settled.
                      if (!guard || !guard->isVisible()) {
                          _answer(promise, std::nullopt);
                          return;
                      }
                      // The sheet answers with an index, so this filtered list is shared with the
                      // answer handler, which must look the index up in the same list the labels
                      // came from.
                      const auto items =
                          std::make_shared<const std::vector<Item>>(pickableItems(all, excludeIds, excludeServices));
                      SearchSheetOptions options;
                      options.hint = QStringLiteral("Select item");
                      for (const Item &item : *items) {
                          options.labels << item.name;
                          options.subtitles << (item.isService ? item.unit + QStringLiteral(" · Service") : item.unit);
                          // An item without a code still adds an empty text, which keeps labels,
                          // subtitles and search texts aligned by index.
                          options.searchTexts << item.code.value_or(QString());
                      }
                      if (pages)
                          options.newNoun = QStringLiteral("item");
                      // Each branch settles the promise, the add-new one through the item form. An
                      // answer that is neither a choice nor a new item becomes an empty result.
                      showSearchSheet(guard, options, [promise, pages, items](const SearchAnswer &answer) {
                          if (const auto *chosen = std::get_if<SearchChosen>(&answer))
                              _answer(promise, items->at(size_t(chosen->index)));
                          else if (const auto *add = std::get_if<SearchAddNew>(&answer); add && pages)
                              _newItem(*pages, add->text, promise);
                          else
                              _answer(promise, std::nullopt);
                      });
                  })
            .onFailed(qApp, [promise, guard](const std::exception &e) {
                // Also reached when the handler above throws. If the promise was already answered
                // by then, the empty answer has no effect.
                if (guard)
                    showMessage(guard, errorText(FailedAction::load, e));
                _answer(promise, std::nullopt);
            });
        // Returned while the items are still loading; the result follows once the user has
        // answered.
        return future;
    };
    actions.chooseVariants = [&db](QWidget *caller, const Item &item,
                                   std::function<void(const std::vector<VariantQuantity> &)> done) {
        chooseVariantQuantities(caller, db, item, std::move(done));
    };
    return actions;
}

// Calls done only after both reads succeed and at least one cell was filled in. An item without
// colours and sizes gets a message instead, and a failed read shows an error. The caller is the
// context of both reads and of the sheet's signal.
void chooseVariantQuantities(QWidget *caller, AppDatabase &db, const Item &item,
                             std::function<void(const std::vector<VariantQuantity> &)> done)
{
    onResult(
        invoiceform::variantGridData(db, item.id), caller,
        [caller, &db, item, done = std::move(done)](const invoiceform::VariantGridData &data) {
            // Either list alone is enough for a grid, so an item with sizes but no colours still
            // gets one.
            if (data.colours.isEmpty() && data.sizes.isEmpty()) {
                showMessage(caller, noVariantsText(item));
                return;
            }
            // Shared because the added handler needs the grid after this function has returned.
            auto grid = std::make_shared<const VariantGrid>(
                VariantGrid::build(item, false, data.colours, data.sizes, data.variants, data.stock));
            auto *sheet = new VariantGridSheet(*grid, caller, false, QStringLiteral("Add lines"));
            // The sheet frees itself when closed, as nothing here keeps its pointer.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(
                sheet, &VariantGridSheet::added, caller, [caller, &db, grid, done](const VariantGridAnswer &a) {
                    const std::vector<VariantGrid::Cell> cells = grid->cellsToAdd(a.cellTexts);
                    if (cells.empty())
                        return;
                    onResult(
                        invoiceform::variantIdsFor(db, grid->item.id, VariantGrid::keysOf(cells)), caller,
                        [cells, done](const std::vector<int64_t> &ids) {
                            std::vector<VariantQuantity> chosen;
                            // Ids and cells are paired by position, so variantIdsFor has to answer
                            // in the order of the keys it was given. The loop stops at the shorter
                            // list: three cells with two ids give two lines.
                            for (size_t i = 0; i < cells.size() && i < ids.size(); ++i)
                                chosen.push_back({ids[i], variantLabel(cells[i].colour, cells[i].size), cells[i].qty});
                            done(chosen);
                        },
                        [caller](std::exception_ptr error) {
                            showMessage(caller, errorText(FailedAction::save, error));
                        });
                });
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
    // Tab moves to the next field instead of typing a tab into the notes.
    notes->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels: a line spacing of 18 gives 18 * 2 + 16 = 52.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(notes);
    return notes;
}

BusyButton *addSaveButton(QVBoxLayout *column, QWidget *form, const QString &text, std::function<void()> save)
{
    auto *button = new BusyButton(text, QStringLiteral("Saving…"), form);
    button->setObjectName(QStringLiteral("saveButton"));
    button->setProperty("filled", true);
    // Inside a dialog Qt makes push buttons auto-default, and Enter in another field could then
    // press this one.
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::check, 18, QPalette::HighlightedText);
    column->addWidget(button);
    // The stretch takes the spare height below the button, so this belongs last in the column;
    // widgets added afterwards would land beneath the gap.
    column->addStretch();
    QObject::connect(button, &QPushButton::clicked, form, std::move(save));
    return button;
}

QScrollArea *scrolled(QWidget *form, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("formScroll"));
    // Lets the content follow the width of the viewport, within the limit that centredColumn is
    // given.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(centredColumn(form, scroll, 640));
    return scroll;
}

// Builds the two editors so that items already on one side are left out when picking for the
// other. Both report to the same changed and submit callbacks, which therefore cannot tell from
// the call which editor it was.
OutputsAndInputs addOutputsAndInputs(QVBoxLayout *column, QWidget *form, ItemLinesEditor::Actions actions,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> outputs,
                                     std::pair<ItemLinesEditor::Texts, ItemLinesEditor::Names> inputs,
                                     std::function<void()> changed, std::function<void()> submit)
{
    OutputsAndInputs made;
    // Each editor asks for the other's items only when an item is picked, after both are made.
    auto other = std::make_shared<OutputsAndInputs>();
    // The pointers in other stay null until both editors exist and made is copied in, so excluded
    // must not be called during construction.
    actions.excluded = [other] { return other->inputs->itemIds(); };
    made.outputs = new ItemLinesEditor(std::move(outputs.first), std::move(outputs.second), actions, form);
    made.outputs->setKeepOne(true);
    column->addWidget(made.outputs);
    column->addWidget(divider(form));
    // Replaces the rule for the second editor only; the first was constructed with the one above.
    actions.excluded = [other] { return other->outputs->itemIds(); };
    made.inputs = new ItemLinesEditor(std::move(inputs.first), std::move(inputs.second), actions, form);
    column->addWidget(made.inputs);
    column->addWidget(divider(form));
    *other = made;
    for (ItemLinesEditor *editor : {made.outputs, made.inputs}) {
        QObject::connect(editor, &ItemLinesEditor::changed, form, changed);
        QObject::connect(editor, &ItemLinesEditor::submitted, form, submit);
    }
    return made;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    // A plain line is drawn in the frame's foreground role, so the Mid role set below gives it its
    // colour.
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *wrappedText(const QString &text, const QString &name, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(name, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

// The button is created without a text, so the caller has to set one and update it from chosen. An
// empty pick leaves everything as it was.
QPushButton *addPartyButton(QVBoxLayout *column, QWidget *form,
                            std::function<QFuture<std::optional<Party>>(QWidget *)> pick,
                            std::function<void(const Party &)> chosen)
{
    auto *button = new QPushButton(form);
    button->setObjectName(QStringLiteral("partyButton"));
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::person, 18, QPalette::ButtonText);
    column->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, form, [form, pick = std::move(pick), chosen = std::move(chosen)] {
        whenDone(pick(form), form, [chosen](QFuture<std::optional<Party>> done) {
            try {
                // result() rethrows the error of a failed pick; the empty handler then leaves the
                // current party in place.
                if (const std::optional<Party> party = done.result())
                    chosen(*party);
            } catch (...) {
            }
        });
    });
    return button;
}

QPushButton *addDateRow(QVBoxLayout *column, QWidget *form)
{
    QPushButton *button = makeDateButton(QStringLiteral("dateButton"), form);
    button->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    // The stretch keeps the button at its natural width on the left.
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
    // Equal stretch factors share the row evenly between the two buttons. The first keeps the
    // fixed name "dateButton"; only the second is named by the caller.
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    column->addLayout(row);
    return {first, second};
}

// The save is already under way when it is passed in, so a caller must check busy before creating
// the future. The flag is held by reference and written when a save fails, so it must live as long
// as the screen, typically as its member.
void saveThen(QWidget *screen, QFuture<int64_t> saving, BusyButton *button, bool &busy, std::function<void()> done)
{
    busy = true;
    button->setBusy(true);
    onResult(
        saving, screen,
        [done = std::move(done)](int64_t) {
            // After a success, busy and the button stay set, so a second save is not let in while
            // done moves on. Only a failure releases them for another try.
            if (done)
                done();
        },
        [screen, button, &busy](std::exception_ptr error) {
            busy = false;
            button->setBusy(false);
            showMessage(screen, errorText(FailedAction::save, error), 4000);
        });
}

ItemLinesEditor *documentItems(std::function<QFuture<std::optional<Item>>(QWidget *)> pick, ItemLinesEditor::Card card,
                               QWidget *form)
{
    ItemLinesEditor::Actions actions;
    // The ids to exclude are dropped here, so the picker is not told which items the document
    // already has.
    actions.pickItem = [pick = std::move(pick)](QWidget *caller, const std::set<int64_t> &) { return pick(caller); };
    return new ItemLinesEditor(
        {QStringLiteral("Items"), QStringLiteral("Add item"), QStringLiteral("No items added yet")},
        {QStringLiteral("itemsHeading"), QStringLiteral("addItemButton"), QStringLiteral("noItemsText"),
         QStringLiteral("lineCard")},
        std::move(actions), std::move(card), form);
}

QLabel *detailText(const QString &text, const QString &name, QWidget *parent, const char *role, bool bold)
{
    QLabel *label = wrappedText(text, name, parent, role);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// The name also serves the two labels: "lateCard" gives "lateCardTitle" and "lateCardText". A
// trailing widget is optional and goes to the right of the texts, which take the spare width.
QFrame *toneCard(StatusTone tone, Glyph glyph, const QString &title, const QString &second, const QString &name,
                 QWidget *parent, QWidget *trailing)
{
    const ChipColors colors = chipColors(tone);
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    // The selector names this one card because QLabel is a QFrame too; a plain QFrame rule would
    // also paint the labels inside. The name must therefore be usable as a style sheet id.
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
    if (trailing)
        row->addWidget(trailing);
    return card;
}

// Sets up a title bar over a stack of two pages. The loading page is added first, so it is the one
// on view until show() switches to the scroll area. For each load the screen calls newBody, fills
// the column and passes the body to show().
DetailFrame::DetailFrame(QWidget *screen, const QString &title, std::function<void()> close)
{
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(title, screen);
    if (close)
        bar->addBackButton(std::move(close));
    layout->addWidget(bar);
    pages = new QStackedWidget(screen);
    pages->addWidget(makeLoadingPage(pages));
    scroll = new QScrollArea(pages);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pages->addWidget(scroll);
    layout->addWidget(pages, 1);
}

QVBoxLayout *DetailFrame::newBody(QWidget *&body)
{
    // Created without a parent, so it belongs to the caller until show() places it in the scroll
    // area.
    body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    return column;
}

void DetailFrame::show(QWidget *body)
{
    // The cast needs a body whose layout is a QVBoxLayout, as newBody makes it. The stretch goes
    // in after the content to keep it at the top, so a body should be shown once.
    static_cast<QVBoxLayout *>(body->layout())->addStretch();
    // setWidget would delete the old body at once. Taking it out and deleting it later lets a
    // button inside it trigger a reload while its own click handler is still running.
    if (QWidget *old = scroll->takeWidget())
        old->deleteLater();
    scroll->setWidget(centredColumn(body, scroll, 640));
    pages->setCurrentWidget(scroll);
}

// Only shows a message; the page on view is not changed.
void DetailFrame::readFailed(QWidget *screen, std::exception_ptr error)
{
    showMessage(screen, errorText(FailedAction::load, error));
}

// Asks for confirmation first and the reason second, and nothing is cancelled if either is
// declined. Once cancel has been called, reload runs whether it succeeds or fails, so the screen
// returns to what is stored.
void cancelAfterAsking(QWidget *screen, const std::function<bool(QWidget *)> &confirm,
                       const std::function<std::optional<QString>(QWidget *)> &askReason,
                       const std::function<QFuture<void>(const QString &reason)> &cancel, std::function<void()> reload)
{
    if (!confirm(screen))
        return;
    const std::optional<QString> reason = askReason(screen);
    // Only a missing reason stops here; an empty text is still passed to cancel.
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
