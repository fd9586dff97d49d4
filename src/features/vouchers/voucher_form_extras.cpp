// The invoice form's returns against an invoice, applied sales returns, supplier bills and the colour × size
// grid: the parts of VoucherFormScreen that reach beyond entering lines by hand.
#include "features/vouchers/voucher_form_screen.h"
#include "features/common/when_done.h"
#include "features/vouchers/voucher_form_parts.h"

#include "core/format/format.h"
#include "core/import/import_cancel.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/platform/clock.h"
#include "data/database/vouchers/invoice_extras_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/routes.h"
#include "services/company/opening_recovery.h"
#include "services/vouchers/invoice_extras.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

namespace {

// How many vouchers the source picker lists: the newest, enough for any return a shop makes by hand.
constexpr int kSourcePage = 500;
// How long a bill's lines are made before the form says so.
constexpr std::chrono::milliseconds kBillLinesCardAfter{300};

// Whether `error` is the end of work the user cancelled.
bool _cancelled(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by its type.
    // The catch-all keeps any other failure from leaving this function.
    try {
        std::rethrow_exception(unwrappedFailure(error));
    } catch (const ImportCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QString notABillText(BillKind kind)
{
    return QStringLiteral("Read from ") + billKindName(kind) + QStringLiteral(", not a bill");
}

// ----- a return copied from its source invoice -----

void VoucherFormScreen::pickSourceInvoice()
{
    // Only a new return may take a source; when a saved one is edited the picker does not open.
    if (!m->form.isReturn() || m->form.isEdit())
        return;
    // The party narrows the query when one is chosen; without it the query gets no party id.
    const std::optional<int64_t> partyId = m->form.party ? std::optional<int64_t>(m->form.party->id) : std::nullopt;
    onResult(
        invoiceform::sourceInvoices(m_context.database(), sourceTypeOf(m->form), partyId, kSourcePage), this,
        [this](const invoiceform::SourceInvoiceList &list) {
            SearchSheetOptions options;
            options.hint = sourcePickerHint(m->form);
            // Labels and subtitles are added in the order of `list.vouchers`, because the answer
            // is only an index, which is looked up in the copy of that vector the callback holds.
            for (const Voucher &v : list.vouchers) {
                options.labels << printedNumberOf(v);
                options.subtitles << sourceSubtitle(v, list.partyNames);
            }
            options.noneLabel = QStringLiteral("No source invoice");
            // Only a chosen row acts. Dismissing the sheet or taking "No source invoice" leaves
            // the form as it was.
            m->dialogs.search(this, options, [this, vouchers = list.vouchers](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer))
                    applySourceInvoice(vouchers.at(size_t(chosen->index)));
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::applySourceInvoice(const Voucher &source)
{
    // The question is put only when there are lines to lose, and refusing it returns before
    // anything is read or changed.
    if (!m->form.lines.empty() &&
        !m->dialogs.extras.confirm(this, QStringLiteral("Replace current lines?"),
                                   replaceLinesText(printedNumberOf(source), m->form), QStringLiteral("Replace")))
        return;
    onResult(
        invoiceform::loadSavedInvoice(m_context.database(), source.id), this,
        [this](const std::optional<invoiceform::SavedInvoice> &loaded) {
            // The invoice may be gone since the list was read; the form then keeps its present
            // lines.
            if (!loaded)
                return;
            // Shared by the checklist and the invoice without lines. The old outstanding amount is
            // cleared first so that it does not stand beside the new source while its own is read,
            // and `loadOutstanding` comes after `applySource` because it works from the form's
            // source id.
            const auto take = [this, loaded](const std::vector<int> &chosen) {
                applySource(m->form, *loaded, linesFromSource(loaded->lines, chosen));
                m->outstanding.reset();
                loadOutstanding();
                refresh(true);
            };
            // With no lines there is nothing to tick, so the source is applied at once with an
            // empty choice.
            if (loaded->lines.empty()) {
                take({});
                return;
            }
            std::vector<ChecklistOption> options;
            // One option per saved line in the same order: the ticked positions are later used
            // together with `loaded->lines`, so skipping a line here would shift them.
            for (const invoiceform::SavedInvoiceLine &line : loaded->lines)
                options.push_back({checklistTitle(line), checklistSubtitle(line)});
            m->dialogs.extras.checklist(this, QStringLiteral("Select items to return"), options, take);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::loadOutstanding()
{
    if (!m->form.isReturn() || !m->form.sourceVoucherId)
        return;
    const int64_t sourceId = *m->form.sourceVoucherId;
    onResult(
        invoiceOutstanding(m_context.database(), sourceId, m_context.clock().now()), this,
        [this, sourceId](const std::optional<double> &due) {
            // Drops a late answer. If invoice 7 is picked and then invoice 9, the answer for 7
            // finds 9 in the form and is ignored; a source cleared meanwhile differs as well.
            if (m->form.sourceVoucherId != sourceId)
                return;
            m->outstanding = due;
            refresh();
        },
        [](std::exception_ptr) {
            // Only an information line: nothing is shown without it.
        });
}

// ----- a sales return's credit applied to a sale -----

void VoucherFormScreen::pickAppliedReturn()
{
    if (!m->form.isSale() || !m->form.party)
        return;
    // A saved sale being edited passes its own id, a new sale none, so the query can tell the two
    // apart.
    const std::optional<int64_t> editedSale =
        m->form.loaded ? std::optional<int64_t>(m->form.loaded->id) : std::nullopt;
    onResult(
        outstandingSalesReturns(m_context.database(), m->form.party->id, editedSale), this,
        [this](const std::vector<OutstandingReturnRow> &rows) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select Sales Return");
            for (const OutstandingReturnRow &row : rows) {
                options.labels << row.label;
                options.subtitles << outstandingReturnSubtitle(row);
            }
            options.noneLabel = QStringLiteral("Don't apply a Sales Return");
            m->dialogs.search(this, options, [this, rows](const SearchAnswer &answer) {
                // "Don't apply" is an answer of its own and removes a return applied earlier,
                // whereas dismissing the sheet falls through to the next test and changes nothing.
                if (std::holds_alternative<SearchNone>(answer)) {
                    clearAppliedReturn(m->form);
                    refresh();
                    return;
                }
                const auto *chosen = std::get_if<SearchChosen>(&answer);
                if (!chosen)
                    return;
                const OutstandingReturnRow row = rows.at(size_t(chosen->index));
                // The cap is worked out from the sale's grand total as it stands now and the
                // return's usable credit. The same value goes to the dialog and to the reading of
                // its text, so both work to one limit.
                const double cap = applyReturnCap(m->form.compute(m->settings).grandTotal, row.usable);
                m->dialogs.extras.applyAmount(this, row.label, row.usable, cap, [this, row, cap](const QString &text) {
                    applyReturn(m->form, row, appliedAmountFrom(text, cap));
                    refresh();
                });
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// ----- a purchase filled from the supplier's bill -----

void VoucherFormScreen::pickBillDate()
{
    // The picker opens on the bill date already held, or else on the form's own date.
    const QDate start = (m->form.supplierInvoiceDate ? *m->form.supplierInvoiceDate : m->form.date).date();
    m->dialogs.extras.billDate(this, start, [this](const QDate &day) {
        // An invalid date changes nothing, so the earlier date and its guess mark both stay.
        if (!day.isValid())
            return;
        m->form.supplierInvoiceDate = QDateTime(day, QTime(0, 0));
        // A date picked by hand is no longer a guess, so the mark goes before the fields are drawn
        // again.
        m->billDateGuess = false;
        refresh();
    });
}

void VoucherFormScreen::captureBill()
{
    // The capture dialog is optional; without one the request does nothing.
    if (!m->dialogs.billCapture)
        return;
    // The reader is told the company's own GSTIN, which is never the supplier's.
    BillReadContext context;
    context.ownGstin = ownGstinOf(m->settings);
    onResult(
        m->dialogs.billCapture->capture(this, context), this,
        [this](const std::optional<BillCaptureResult> &result) {
            // No result means that nothing was captured, and any earlier bill stays in place.
            if (!result)
                return;
            // File and total are replaced by every result, even one that brings the file alone, so
            // a total from an earlier bill is not compared under a new file.
            m->billFile = result->file;
            m->billTotal = result->total;
            // The file alone brings no values: what the form was filled from stays said.
            if (*result != BillCaptureResult::attachOnly(result->file)) {
                // Cleared before it is set, so that reading a proper bill second takes away the
                // note left by the first.
                m->notABill.reset();
                if (result->notABill)
                    m->notABill = Parts::NotABill{*result->notABill};
            }
            // The date the form had before any bill moved it: a second bill is compared with that one too.
            const QDate before = m->billDateMove && m->form.date.date() == m->billDateMove->billDate
                                     ? m->billDateMove->before
                                     : m->form.date.date();
            // Must come after `before` is taken, since it can change the form's date. Say the form
            // stood at 10 May and a first bill moved it to 3 May: a second bill finds the form
            // still at 3 May and keeps 10 May as `before`. Had the user set 5 May in between,
            // `before` would be 5 May.
            applyCapturedFields(m->form, *result);
            // What the review marked as guesses stays marked here: a second bill's reading replaces the first's.
            m->invoiceNoGuess = result->invoiceNo && result->invoiceNoGuess;
            // A guess mark counts only together with a value; a bill without a date clears the
            // mark.
            m->billDateGuess = result->billDate && result->billDateGuess;
            if (result->billDate)
                m->billDateMove = Parts::BillDateMove{result->billDate->date(), before};
            // The line edit holds its own text, so the captured number is written into it from the
            // form.
            m->supplierField->setText(m->form.supplierInvoiceNo);
            refresh();
            // A party already in the form is kept. The lookup gets a copy of the result whose
            // GSTIN has been replaced by the supplier's, or by none.
            if (!m->form.party) {
                BillCaptureResult supplier = *result;
                supplier.gstin = supplierGstinOf(*result, m->settings);
                matchSupplier(supplier);
            }
            // The lines do not wait for the supplier lookup; the two answers may arrive in either
            // order.
            if (!result->lines.empty())
                addCapturedLines(result->lines);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// `result` carries the GSTIN to look for: none when the bill gave the company's own.
void VoucherFormScreen::matchSupplier(const BillCaptureResult &result)
{
    // The GSTIN is tried first and the name is the fallback, both when the bill gave no GSTIN and
    // when no party has it.
    if (!result.gstin) {
        matchSupplierByName(result);
        return;
    }
    onResult(
        invoiceform::partyByGstin(m_context.database(), *result.gstin), this,
        [this, result](const std::optional<Party> &party) {
            if (!party) {
                matchSupplierByName(result);
                return;
            }
            if (m->form.party)
                return; // chosen by hand meanwhile
            m->form.party = party;
            showMessage(this, QStringLiteral("Supplier matched by GSTIN: ") + party->name);
            refresh();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::matchSupplierByName(const BillCaptureResult &result)
{
    // With neither a matching GSTIN nor a name there is nothing to search for or to offer, so the
    // party stays empty without a message.
    if (!result.supplierName || result.supplierName->trimmed().isEmpty())
        return;
    const QString name = *result.supplierName;
    onResult(
        invoiceform::partyByName(m_context.database(), name), this,
        [this, name, gstin = result.gstin](const std::optional<Party> &party) {
            if (!party) {
                // The GSTIN travels along so that the new party's form can be filled with it as
                // well as with the name.
                offerCreateSupplier(name.trimmed(), gstin);
                return;
            }
            if (m->form.party)
                return;
            m->form.party = party;
            showMessage(this, QStringLiteral("Supplier matched by name: ") + party->name);
            refresh();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::offerCreateSupplier(const QString &name, const std::optional<QString> &gstin)
{
    // The message's button can be pressed after this screen has been closed, so the action holds a
    // guarded pointer and tests it before use.
    QPointer<VoucherFormScreen> self(this);
    showMessageAction(
        this, supplierNotFoundText(name), QStringLiteral("Create"),
        [self, name, gstin] {
            if (!self)
                return;
            QWidget *page = self->m_pages.open(
                route::PartyForm{.presetName = name, .presetType = QStringLiteral("supplier"), .presetGstin = gstin});
            // The page is known only as a QWidget, so its signal is looked up by name and
            // connected by string. The text must match the signal's normalized signature exactly;
            // a page without it is opened but not connected.
            if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                connect(page, SIGNAL(saved(qint64)), self.data(), SLOT(partySaved(qint64)));
        },
        8000);
}

void VoucherFormScreen::addCapturedLines(const std::vector<CapturedLine> &lines)
{
    // Has to run before the query, because it creates the cancel flag that the query is given.
    startAddingBillLines(int(lines.size()));
    // A Cancel that comes after the items were made is too late: the lines come as if it had not been pressed.
    onResult(
        invoiceform::itemsForBillLines(m_context.database(), lines, m->billLinesCancel), this,
        [this](const invoiceform::BillLineItems &items) {
            // Both outcomes end the adding first; otherwise the Save and upload buttons would stay
            // disabled.
            endAddingBillLines();
            std::vector<FormLine> made = linesFromBill(items);
            const int added = int(made.size());
            // The bill's lines go after those already entered, which are kept, and are moved
            // rather than copied.
            m->form.lines.insert(m->form.lines.end(), std::make_move_iterator(made.begin()),
                                 std::make_move_iterator(made.end()));
            refresh(true);
            showMessage(this, capturedLinesMessage(added, items.created));
        },
        [this](std::exception_ptr error) {
            endAddingBillLines();
            // A cancelled run was the user's own wish, so it ends without an error message.
            if (!_cancelled(error))
                showMessage(this, errorText(FailedAction::save, error));
        });
}

void VoucherFormScreen::startAddingBillLines(int count)
{
    // Each run gets a new flag, shared by this screen, the query and the timer. Being set also
    // marks that lines are being made, and its address tells one run from another.
    m->billLinesCancel = std::make_shared<std::atomic<bool>>(false);
    m->billLinesText->setText(QStringLiteral("Adding ") + QString::number(count) +
                              QStringLiteral(" line(s) from the bill\u2026"));
    // A Cancel in an earlier run left the button disabled.
    m->billLinesCancelButton->setEnabled(true);
    // A short bill's lines come before the card would show, so the form does not jump for them.
    QTimer::singleShot(kBillLinesCardAfter, m->billLinesCard, [this, cancel = m->billLinesCancel] {
        // Shows the card only for the run that started this timer. If the lines come after 120 ms
        // the flag has been reset, so at 300 ms the pointers differ and the card stays hidden. The
        // captured copy keeps the old flag alive, so a later run cannot reuse its address.
        if (m->billLinesCancel == cancel)
            m->billLinesCard->show();
    });
    // Called once the flag exists, since the flag is what disables the upload button and the bill
    // card.
    refreshBillFields();
    m->saveButton->setEnabled(false);
}

void VoucherFormScreen::cancelAddingBillLines()
{
    // The card stays until the worker has stopped and nothing is left written, which its answer says.
    if (m->billLinesCancel)
        m->billLinesCancel->store(true);
    // One press is enough; the button is disabled so that the user sees it was taken.
    m->billLinesCancelButton->setEnabled(false);
}

void VoucherFormScreen::endAddingBillLines()
{
    // The reset must come before `refreshBillFields`, which enables the upload button and the card
    // only without a flag.
    m->billLinesCancel.reset();
    m->billLinesCard->hide();
    refreshBillFields();
    // If the form is busy with other work, Save stays disabled.
    if (!isBusy())
        m->saveButton->setEnabled(true);
}

void VoucherFormScreen::refreshBillFields()
{
    // No other bill is read while one's lines are being made.
    m->uploadButton->setEnabled(!m->billLinesCancel);
    m->billCard->setEnabled(!m->billLinesCancel);
    m->billDateButton->setText(m->form.supplierInvoiceDate ? dmy(*m->form.supplierInvoiceDate)
                                                           : QStringLiteral("Bill date"));
    // The marks and the note concern purchases only; on another type they are hidden while their
    // values are kept.
    m->invoiceGuessRow->setVisible(m->form.isPurchase() && m->invoiceNoGuess);
    m->dateGuessRow->setVisible(m->form.isPurchase() && m->billDateGuess);
    m->notABillNote->setVisible(m->form.isPurchase() && m->notABill);
    m->notABillNote->setText(m->notABill ? notABillText(m->notABill->kind) : QString());
    // The upload button and the bill card take turns: exactly one of them is set visible,
    // depending on whether a file is held.
    m->uploadButton->setVisible(!m->billFile);
    m->billCard->setVisible(m->billFile.has_value());
    // Everything below reads the file, so this return must stay ahead of it.
    if (!m->billFile)
        return;
    const QColor tint = palette().color(QPalette::Text);
    m->billIcon->setPixmap(
        glyphIcon(m->billFile->isPdf() ? Glyph::receipt : Glyph::spreadsheet, tint, 24).pixmap(24, 24));
    // A label that has not been laid out yet can report a small width, so at least 420 pixels are
    // assumed before the name is shortened. The tooltip keeps the full name.
    m->billName->setText(
        m->billName->fontMetrics().elidedText(m->billFile->name, Qt::ElideRight, std::max(420, m->billName->width())));
    m->billName->setToolTip(m->billFile->name);
    m->billSize->setText(m->billFile->sizeText() + QStringLiteral(" · attached when you save"));
}

void VoucherFormScreen::refreshBillNotes(const GstInvoiceResult &result)
{
    // Compares the total read from the bill with the one the form computes, so the note follows
    // each change to the lines.
    const std::optional<QString> total =
        m->form.isPurchase() ? billTotalNote(m->billTotal, result.grandTotal) : std::nullopt;
    m->billTotalNote->setVisible(total.has_value());
    m->billTotalNote->setText(total.value_or(QString()));
    std::optional<QString> date;
    // The note holds only while the form still has the bill's date; once the user sets another day
    // it disappears.
    if (m->form.isPurchase() && m->billDateMove && m->form.date.date() == m->billDateMove->billDate)
        date = billDateNote(m->billDateMove->billDate, m->billDateMove->before, booksStartOf(m->settings));
    m->billDateNote->setVisible(date.has_value());
    m->billDateNote->setText(date.value_or(QString()));
}

std::optional<invoiceform::BillAttachment> VoucherFormScreen::billToAttach() const
{
    // A bill captured earlier is not attached if the form is no longer a purchase.
    if (!m->billFile || !m->form.isPurchase())
        return std::nullopt;
    return invoiceform::BillAttachment{m_context.company().dbPath, *m->billFile, m_context.clock().now()};
}

// ----- the colour × size grid -----

void VoucherFormScreen::pickVariantQuantities(const Item &item)
{
    // Without a line index the grid's lines are appended instead of replacing a line.
    openVariantGrid(item, std::nullopt);
}

void VoucherFormScreen::chooseLineVariants(int index)
{
    // The index may come from an outdated view, so its range is checked before the line is read; a
    // line that no longer awaits a variant is left alone.
    if (index < 0 || index >= int(m->form.lines.size()) || !m->form.lines[size_t(index)].awaitsVariant())
        return;
    openVariantGrid(m->form.lines[size_t(index)].item, index);
}

void VoucherFormScreen::askNextLineVariants()
{
    // Lines waiting for a variant are asked about one at a time: this opens the grid for one, and
    // its answer calls here again until none is left.
    if (const std::optional<int> index = m->form.lineAwaitingVariant())
        chooseLineVariants(*index);
}

void VoucherFormScreen::openVariantGrid(const Item &item, std::optional<int> lineIndex)
{
    AppDatabase &db = m_context.database();
    onResult(
        invoiceform::variantGridData(db, item.id), this,
        [this, item, lineIndex](const invoiceform::VariantGridData &read) {
            // An item with neither colours nor sizes has no grid to show. Having just one of the
            // two is enough to go on.
            if (read.colours.isEmpty() && read.sizes.isEmpty()) {
                showMessage(this, noVariantsText(item));
                return;
            }
            VariantGrid built =
                VariantGrid::build(item, m->form.sellSide(), read.colours, read.sizes, read.variants, read.stock);
            if (lineIndex)
                built.forLine = m->form.lines.at(size_t(*lineIndex));
            // The grid is finished first and then shared as const, because the dialog's answer and
            // the later database answer both need it after this callback has returned.
            auto grid = std::make_shared<const VariantGrid>(std::move(built));
            m->dialogs.extras.variantGrid(this, *grid, [this, grid, lineIndex](const VariantGridAnswer &answer) {
                const double price = grid->priceFrom(answer.priceText);
                const std::vector<VariantGrid::Cell> cells = grid->cellsToAdd(answer.cellTexts);
                // An answer without quantities changes nothing, and a line that awaits its variant
                // goes on waiting. The round of questions also stops here, since the next line is
                // asked only after lines were made.
                if (cells.empty())
                    return;
                onResult(
                    invoiceform::variantIdsFor(m_context.database(), grid->item.id, VariantGrid::keysOf(cells)), this,
                    [this, grid, cells, price, lineIndex](const std::vector<int64_t> &ids) {
                        std::vector<FormLine> made;
                        // Ids are matched to cells by position, and the loop ends at the shorter
                        // of the two lists, so a cell without an id makes no line.
                        for (size_t i = 0; i < cells.size() && i < ids.size(); ++i)
                            made.push_back(grid->lineFor(cells[i], price, ids[i]));
                        if (!lineIndex) {
                            m->form.lines.insert(m->form.lines.end(), made.begin(), made.end());
                            refresh(true);
                            return;
                        }
                        // The line may have been removed or split meanwhile: then the grid's lines go at the end.
                        const bool same = *lineIndex < int(m->form.lines.size()) &&
                                          m->form.lines[size_t(*lineIndex)].awaitsVariant() &&
                                          m->form.lines[size_t(*lineIndex)].item.id == grid->item.id;
                        // One waiting line may become several, for example three for three filled
                        // cells, which is why the whole vector takes its place.
                        if (same)
                            m->form.replaceLine(*lineIndex, std::move(made));
                        else
                            m->form.lines.insert(m->form.lines.end(), made.begin(), made.end());
                        refresh(true);
                        // Comes after the form was changed, so the line just answered is not found
                        // waiting again.
                        askNextLineVariants();
                    },
                    [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}
