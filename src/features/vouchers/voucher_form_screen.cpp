/*
 * Runs the invoice form from opening to saving: it fills the form's state from a saved voucher, a
 * prefill or the user's picks, and writes it to the database. The state sits in one Parts object,
 * which the handlers change before calling refresh() to show it. Reads and writes answer through
 * callbacks, so an answer can find the form changed since it was asked for. Two watches bring the
 * settings and the number series, and a number is proposed once both are in. Saving marks the form
 * busy and goes through its questions one after another; a question answered no clears the mark
 * and ends the save.
 */
#include "features/vouchers/voucher_form_screen.h"
#include "features/common/screen_parts.h"
#include "features/common/when_done.h"
#include "features/vouchers/voucher_form_line_list.h"
#include "features/vouchers/voucher_form_parts.h"

#include "core/auth/user_role.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/platform/clock.h"
#include "data/database/store/settings_queries.h"
#include "data/database/items/item_barcode_queries.h"
#include "data/database/items/stock_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "data/database/vouchers/series_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/routes.h"
#include "features/common/title_bar.h"
#include "features/vouchers/money_form_parts.h"
#include "services/auth/current_user.h"
#include "services/vouchers/invoice_extras.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kColumnWidth = 720;
// How long the message of a removed line offers Undo.
constexpr int kUndoOfferMs = 6000;

// The form's reads, each on its own channel: a newer read of one does not drop the other.
enum LoadChannel
{
    kMoneyAccounts,
    kSavedInvoice,
};

QString _formTitle(const QString &type, bool editing)
{
    return (editing ? QStringLiteral("Edit ") : QStringLiteral("New ")) + VoucherTypeDefaults::titleFor(type);
}

} // namespace

VoucherFormScreen::VoucherFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                                     std::optional<int64_t> voucherId, std::optional<VoucherPrefill> prefill,
                                     std::function<void()> close, VoucherFormDialogs dialogs, QWidget *parent)
    : FormPage(_formTitle(type, voucherId.has_value()), std::move(close), parent, kColumnWidth), m_context(context),
      m_pages(pages), m(new Parts{.dialogs = std::move(dialogs),
                                  .form = VoucherForm(type, context.clock().now()),
                                  .voucherId = voucherId,
                                  .prefill = voucherId ? std::nullopt : std::move(prefill)})
{
    setObjectName(QStringLiteral("voucherFormScreen"));
    titleBar()->titleLabel()->setObjectName(QStringLiteral("formTitle"));
    // The form's state is built without the voucher's id, so until the saved voucher is in, this
    // flag is what keeps maybeSeedNumber() from proposing a new number for an edit.
    if (voucherId)
        m->form.numberSeeded = true;
    // What the user has put in: the party, the lines and the typed texts.
    edits().setValues([this] { return enteredValues(); });

    column()->setSpacing(10);
    buildPartyAndDate();
    buildNumber();
    buildSupplierBill();
    buildNotices();
    buildLines();
    column()->addWidget(buildMoneyBlock());
    m->saveButton = addSaveButton(QString(), true, QStringLiteral("Saving..."));
    setFirstField(m->barcodeField);

    AppDatabase &db = m_context.database();
    // The settings and the series may arrive in either order. Each callback stores its part and
    // then tries the number, so the one that comes second gets it proposed.
    m->settingsWatch = watchSettings(db, this, [this](const SettingsMap &map) {
        m->settings = map;
        m->settingsLoaded = true;
        maybeSeedNumber();
        refresh();
    });
    m->seriesWatch = watchInvoiceSeries(db, this, [this](const std::vector<InvoiceSeries> &all) {
        std::vector<InvoiceSeries> mine;
        for (const InvoiceSeries &s : all)
            if (s.voucherType == m->form.type)
                mine.push_back(s);
        // Stored even when it is empty: an empty list says the series were read and none fits this
        // type, while an unset one says they are still to come.
        m->series = mine;
        {
            // Clearing and refilling the box changes its current index, which would look like the
            // user picking a series, so its signals are held back until the old choice is set
            // again.
            const QSignalBlocker block(m->seriesCombo);
            m->seriesCombo->clear();
            for (const InvoiceSeries &s : mine)
                m->seriesCombo->addItem(s.name + QStringLiteral(" (") + s.prefix + QStringLiteral(")"), s.id);
            // The series is found again by its id, as its place may have changed. If it is gone,
            // findData gives -1 and the box shows no choice.
            if (m->form.seriesId)
                m->seriesCombo->setCurrentIndex(m->seriesCombo->findData(*m->form.seriesId));
        }
        maybeSeedNumber();
        refresh();
    });
    // Lines added above the field being typed into (the scanner's) push it down: the page follows it.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("formScroll")))
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, scroll] {
            // Only a line edit inside this form is followed; with the focus anywhere else the page
            // stays where it is. The margins keep 16 pixels beside the field and 24 above and
            // below it in view.
            QWidget *focused = QApplication::focusWidget();
            if (qobject_cast<QLineEdit *>(focused) && FormPage::form()->isAncestorOf(focused))
                scroll->ensureWidgetVisible(focused, 16, 24);
        });
    setLoader([this] { load(); });
    // Set only for a new invoice: the constructor drops the prefill when a voucher id is given.
    if (m->prefill)
        loadPrefill(*m->prefill);
    refresh(true, true);
    // A new invoice shows at once; an edit once the saved voucher is in. The reads start after, so a read that
    // fails while the form is being filled in is not covered by it.
    if (!voucherId)
        ready();
    load();
}

VoucherFormScreen::~VoucherFormScreen()
{
    // A bill's lines still being made are not wanted any more: nothing of them is written.
    if (m->billLinesCancel)
        m->billLinesCancel->store(true);
    // Left to the QObject base, the children would be deleted only after this class's own members
    // are gone. Here m is still there for whatever they call on their way out.
    deleteChildrenFirst(this);
}

const VoucherForm &VoucherFormScreen::form() const
{
    return m->form;
}

const std::optional<PickedFile> &VoucherFormScreen::billFile() const
{
    return m->billFile;
}

QStringList VoucherFormScreen::enteredValues() const
{
    // The list starts with the party's id, or an empty text without a party, then a summary for
    // each line, then the three typed texts. An invoice of two lines gives 1 + 2 + 3 = 6 values.
    QStringList values{m->form.party ? QString::number(m->form.party->id) : QString()};
    for (const FormLine &line : m->form.lines)
        values << line.summary();
    // The constructor registers this function before it builds the fields, so one that does not
    // exist yet counts as empty.
    for (const QLineEdit *field : {m->notesField, m->supplierField, m->paidField})
        values << (field ? field->text() : QString());
    return values;
}

// ----- loading -----

void VoucherFormScreen::load()
{
    // For an edit this read and the saved voucher's run side by side and can end in either order,
    // which is why the callback asks isEdit() when the accounts arrive and not before.
    Page::load(
        invoiceform::moneyAccounts(m_context.database()),
        [this](const std::vector<Account> &accounts) {
            // An edit takes the accounts with the saved voucher.
            if (!m->form.isEdit())
                m->form.setMoneyAccounts(accounts);
            refresh(false, true);
            // After a failed read, Retry brings a new invoice back here.
            if (!m->voucherId)
                showContent();
        },
        kMoneyAccounts);
    if (m->voucherId)
        loadForEdit(*m->voucherId);
}

void VoucherFormScreen::loadForEdit(int64_t voucherId)
{
    Page::load(
        invoiceform::loadSavedInvoice(m_context.database(), voucherId),
        [this](const std::optional<invoiceform::SavedInvoice> &saved) {
            // Without the voucher nothing is filled in and ready() is not reached.
            if (!saved) {
                showError(QStringLiteral("That transaction no longer exists"));
                return;
            }
            // The state has to be filled before the fields, which take their texts from it.
            m->form.applySaved(*saved);
            loadOutstanding();
            m->notesField->setText(m->form.notes);
            m->supplierField->setText(m->form.supplierInvoiceNo);
            m->paidField->setText(m->form.paid);
            refresh(true, true);
            ready();
        },
        kSavedInvoice);
}

void VoucherFormScreen::loadPrefill(const VoucherPrefill &prefill)
{
    // The prefill is copied into the callback, which runs after this method has returned and its
    // reference parameter is gone.
    onResult(
        loadPrefillData(m_context.database(), prefill), this,
        [this, prefill](const PrefillData &loaded) {
            m->form.applyPrefill(prefill, loaded.party, loaded.items);
            m->notesField->setText(m->form.notes);
            refresh(true, true);
            // Comes after the texts are set, so that what the prefill brought is the starting
            // point and not the user's own input. Sizes and colours chosen in the grid afterwards
            // do count as changes.
            edits().markClean();
            // Lines of items sold by size and colour come without them: the grid asks for each at once.
            askNextLineVariants();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// Both watches call this on every change, but it acts once, at the first call that finds settings
// and series both in. Say the settings come first: the series are unset and it returns. The series
// then arrive and the number is proposed. A later change of the settings finds numberSeeded set
// and leaves the number alone.
void VoucherFormScreen::maybeSeedNumber()
{
    if (m->form.isEdit() || m->form.numberSeeded || !m->settingsLoaded || !m->series)
        return;
    m->form.numberSeeded = true;
    if (!m->series->empty()) {
        // The first series is the one a new invoice starts with. It has to be in the form before
        // seedDocNo() below, which asks for a number of that series, and the box is set with its
        // signals held back because this is not the user's choice.
        m->form.seriesId = m->series->front().id;
        const QSignalBlocker block(m->seriesCombo);
        m->seriesCombo->setCurrentIndex(0);
    }
    seedDocNo();
}

// Asks for a number that fits the form's type, series and date, and puts it in both the state and
// the field, replacing what they held. Besides the first seeding, pickDate() calls it when the
// numbering depends on the date.
void VoucherFormScreen::seedDocNo()
{
    const InvoiceNumbering numbering = numberingFor(m->form.type, m->settings);
    onResult(
        invoiceform::proposedDocNo(m_context.database(), m->form.type, numbering, m->form.seriesId, m->form.date), this,
        [this](const QString &docNo) {
            m->form.docNo = docNo;
            m->numberField->setText(docNo);
        },
        [](std::exception_ptr) {
            // The number is only a preview; the save takes the real one.
        });
}

// ----- parties, dates, items -----

void VoucherFormScreen::pickParty()
{
    // Taken once and handed on, so the parties listed and a party added from the sheet are of the
    // same kind.
    const QString kind = m->form.partyKind();
    onResult(
        invoiceform::partiesOfKind(m_context.database(), kind), this,
        [this, kind](const std::vector<Party> &parties) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select party");
            for (const Party &p : parties) {
                // Labels and subtitles are filled in step with the parties, a missing phone as an
                // empty text, because the sheet answers with an index that is used on the party
                // list itself.
                options.labels << p.name;
                options.subtitles << p.phone.value_or(QString());
            }
            // Only a sale offers to go without a party; that entry comes back as SearchNone and
            // clears the one chosen before.
            if (m->form.isSale())
                options.noneLabel = QStringLiteral("Cash Sale (no party)");
            options.newNoun = QStringLiteral("party");
            m->dialogs.search(this, options, [this, parties, kind](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    m->form.party = parties.at(size_t(chosen->index));
                } else if (std::holds_alternative<SearchNone>(answer)) {
                    m->form.party.reset();
                } else if (const auto *add = std::get_if<SearchAddNew>(&answer)) {
                    // The page opened here answers later through its saved signal. The signal is
                    // looked up by name first, since a connection made by name is checked only
                    // when it runs.
                    QWidget *page = m_pages.open(route::PartyForm{.presetName = add->text, .presetType = kind});
                    if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                        connect(page, SIGNAL(saved(qint64)), this, SLOT(partySaved(qint64)));
                    // Nothing has changed yet, so there is nothing to refresh; partySaved() does
                    // it once the new party is stored.
                    return;
                } else {
                    return;
                }
                refresh();
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// The signal carries only the id, so the party is read from the database. If it is not found, the
// form keeps the party it had.
void VoucherFormScreen::partySaved(qint64 partyId)
{
    onResult(
        invoiceform::partyById(m_context.database(), partyId), this,
        [this](const std::optional<Party> &party) {
            if (!party)
                return;
            m->form.party = party;
            refresh();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::pickDate()
{
    m->dialogs.pickDate(this, m->form.date.date(), [this](const QDate &day) {
        if (!day.isValid())
            return;
        // A picked day has no time, so the voucher's date is set to midnight of that day.
        m->form.date = QDateTime(day, QTime(0, 0));
        // With fyReset on, another date can mean another number, so a new invoice asks again. An
        // edit keeps the number it was saved with.
        if (!m->form.isEdit() && numberingFor(m->form.type, m->settings).fyReset)
            seedDocNo();
        refresh();
    });
}

void VoucherFormScreen::pickItem()
{
    onResult(
        invoiceform::itemsByName(m_context.database()), this,
        [this](const std::vector<Item> &items) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select item");
            options.labels.reserve(qsizetype(items.size()));
            options.searchTexts.reserve(qsizetype(items.size()));
            for (const Item &item : items) {
                // Each item adds one label and one search text, an empty one when it has no code,
                // so the place of an entry in both lists is its place in items.
                options.labels << item.name;
                options.searchTexts << item.code.value_or(QString());
            }
            // The second lines are written only for the rows drawn, so a long item list opens at once.
            auto shared = std::make_shared<const std::vector<Item>>(items);
            // The sheet asks for second lines while it draws, after this callback has returned, so
            // the function holds its own share of the items and a copy of the side instead of
            // referring to either.
            options.subtitleOf = [shared, sell = m->form.sellSide()](int entry) {
                return itemPickerSubtitle(shared->at(size_t(entry)), sell);
            };
            options.newNoun = QStringLiteral("item");
            m->dialogs.search(this, options, [this, items](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    addItem(items.at(size_t(chosen->index)), false);
                } else if (const auto *add = std::get_if<SearchAddNew>(&answer)) {
                    QWidget *page = m_pages.open(route::ItemForm{.suggestedName = add->text});
                    if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                        connect(page, SIGNAL(saved(qint64)), this, SLOT(itemSaved(qint64)));
                }
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// A newly made item goes the way of a picked one, so its line editor or its size and colour grid
// comes next.
void VoucherFormScreen::itemSaved(qint64 itemId)
{
    onResult(
        invoiceform::itemById(m_context.database(), itemId), this,
        [this](const std::optional<Item> &item) {
            if (item)
                addItem(*item, false);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// A scanned item goes in without a question, so the next scan can follow at once, while a picked
// one opens the editor of its new line.
void VoucherFormScreen::addItem(const Item &item, bool scanned)
{
    const LineAddition added = scanned ? m->form.addScannedItem(item) : m->form.addPickedItem(item);
    // The grid asks for the quantities first, so the refresh and the editor below are not for this
    // case.
    if (added == LineAddition::variantGrid) {
        pickVariantQuantities(item);
        return;
    }
    refresh(true);
    if (added == LineAddition::added)
        m->linesView->scrollToBottom();
    // Relies on a new line being the last one: with four lines after the addition, it is index 3.
    if (!scanned && added == LineAddition::added)
        editLine(int(m->form.lines.size()) - 1);
}

void VoucherFormScreen::addByBarcode(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return;
    // The callback below captures this reference, which stands for the context's database and not
    // for a local object, so it can still be used after this method has returned.
    AppDatabase &db = m_context.database();
    onResult(
        barcodeOwner(db, code), this,
        [this, code, &db](const std::optional<int64_t> &owner) {
            // Two reads follow each other: the code gives an item's id, then the id gives the
            // item. An unknown code ends here with a message, and the form is left as it was.
            if (!owner) {
                showMessage(this, QStringLiteral("No item found for barcode \"") + code + QLatin1Char('"'), 4000);
                return;
            }
            onResult(
                invoiceform::itemById(db, *owner), this,
                [this](const std::optional<Item> &item) {
                    if (item)
                        addItem(*item, true);
                },
                [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::editLine(int index)
{
    // The index comes from a row of the list or from the size of the lines, so it is checked
    // against the lines as they are now.
    if (index < 0 || index >= int(m->form.lines.size()))
        return;
    if (m->form.lines[size_t(index)].awaitsVariant()) {
        chooseLineVariants(index);
        return;
    }
    // A copy, because the stock is read and the editor closed later, when the vector may have
    // moved its lines and a reference into it would no longer hold.
    const FormLine line = m->form.lines[size_t(index)];
    QFuture<double> stock = line.itemVariantId ? itemVariantStock(m_context.database(), *line.itemVariantId)
                                               : itemStock(m_context.database(), line.item.id);
    // Used for both a read that worked and one that failed. The stock only feeds the badge, so a
    // failed read opens the editor with 0 on hand instead of keeping the user from the line.
    const auto open = [this, index, line](double onHand) {
        m->dialogs.editLine(this, line, stockBadge(onHand, line.item.unit), m->form.sellSide(),
                            [this, index, id = line.item.id](const std::optional<LineEditor> &edited) {
                                // The line may have been removed meanwhile.
                                if (!edited || index >= int(m->form.lines.size()) ||
                                    m->form.lines[size_t(index)].item.id != id)
                                    return;
                                edited->applyTo(m->form.lines[size_t(index)]);
                                refresh(true);
                            });
    };
    onResult(stock, this, open, [open](std::exception_ptr) { open(0); });
}

void VoucherFormScreen::removeLine(int index)
{
    if (index < 0 || index >= int(m->form.lines.size()))
        return;
    const int serial = ++m->removals;
    // The line is copied with its place and source before it is taken out, as undoRemoveLine()
    // needs all of them. The title for the message is read before the removal for the same reason.
    m->removedLines.push_back({index, m->form.lines[size_t(index)], serial, m->form.sourceVoucherId});
    const QString title = m->form.lines[size_t(index)].cardTitle();
    m->form.removeLine(index);
    refresh(true);
    // The message may still be up when the form is closed. The guarded pointer turns null then,
    // and the Undo does nothing.
    QPointer<VoucherFormScreen> self(this);
    showMessageAction(
        this, QStringLiteral("Line removed: ") + title, QStringLiteral("Undo"),
        [self, serial] {
            // An Undo works only while its removal is the latest one. Remove A (serial 1), then B
            // (serial 2): A's Undo finds serial 2 at the back and does nothing, until B has been
            // put back and 1 is last again.
            if (self && !self->m->removedLines.empty() && self->m->removedLines.back().serial == serial)
                self->undoRemoveLine();
        },
        kUndoOfferMs);
}

void VoucherFormScreen::undoRemoveLine()
{
    if (m->removedLines.empty() || isBusy())
        return;
    // Moved out before pop_back(), which destroys the entry.
    Parts::RemovedLine removed = std::move(m->removedLines.back());
    m->removedLines.pop_back();
    // Lines copied from another source invoice took the place of those it was removed from.
    if (removed.source != m->form.sourceVoucherId) {
        m->removedLines.clear();
        return;
    }
    // The list may have become shorter since the removal, so the place is held to its end: a line
    // from index 4 goes back at 2 when two lines are left.
    const int at = std::min(removed.index, int(m->form.lines.size()));
    // Read before the line is moved into the list, which leaves removed.line without its contents.
    const QString title = removed.line.cardTitle();
    m->form.lines.insert(m->form.lines.begin() + at, std::move(removed.line));
    refresh(true);
    // A model index is good only for the rows as they stand, so it is made after the refresh.
    const QModelIndex back = m->linesView->model()->index(at, 0);
    m->linesView->setCurrentIndex(back);
    m->linesView->scrollTo(back);
    showMessage(this, QStringLiteral("Line put back: ") + title, MessageBar::kShortMs);
}

void VoucherFormScreen::editDiscount()
{
    const InvoiceDiscount shown = m->form.invoiceDiscount();
    m->dialogs.discount(this, shown.value, shown.isPercent,
                        [this](const QString &text, bool percent) {
                            m->form.applyDiscount(text, percent);
                            refresh();
                        });
}

void VoucherFormScreen::choosePayMode(const QString &mode)
{
    // The total is worked out before the mode changes and handed over with it. The field then
    // takes its text back from the form, which may have set another amount paid.
    const double total = m->form.compute(m->settings).grandTotal;
    m->form.choosePayMode(mode, total);
    m->paidField->setText(m->form.paid);
    refresh(false, true);
}

// ----- saving -----

void VoucherFormScreen::save()
{
    // An invoice without lines is not saved, a second press during a save does nothing, and a bill
    // whose lines are still being made has to end first.
    if (m->form.lines.empty() || isBusy() || m->billLinesCancel)
        return;
    if (m->form.isEdit()) {
        saveEdit();
        return;
    }
    // Set before the questions, because one of them waits for the database and another press of
    // Save meanwhile has to stop at isBusy().
    setBusy(true);
    // Each question gets the rest of the save as a function and calls it only to go on. The user
    // is looked up in the innermost step, when the write starts; with nobody signed in, no id is
    // passed.
    askBeforeSavingNotABill([this] {
        askBeforeSecondEntry([this] {
            const std::optional<AppUser> &user = m_context.currentUser().user();
            onResult(
                saveNewInvoice(m_context.database(), m->form, m->settings,
                               user ? std::optional<int64_t>(user->id) : std::nullopt, billToAttach()),
                this, [this](const SaveOutcome &outcome) { saveEnded(outcome); },
                [this](std::exception_ptr error) { saveFailed(error); });
        });
    });
}

void VoucherFormScreen::saveEdit()
{
    // Read once, so that the check and the write after the questions go by the same answer.
    const bool canEdit = m_context.currentUser().can(auth::Permission::editVoucher);
    setBusy(true);
    onResult(
        checkInvoiceEdit(m_context.database(), m->form, m->settings, canEdit), this,
        [this, canEdit](const std::optional<SaveRefusal> &refusal) {
            // A refused edit ends here, before the user is asked to confirm anything or give a
            // reason for it.
            if (refusal) {
                setBusy(false);
                showMessage(this, refusal->text, refusal->durationMs);
                return;
            }
            askBeforeSavingNotABill([this, canEdit] {
                askBeforeSecondEntry([this, canEdit] {
                    // Asked last, when nothing but the write is left. Without an answer the form
                    // is freed and nothing is written.
                    const std::optional<QString> reason = m->dialogs.reason(this, editReasonPrompt());
                    if (!reason) {
                        setBusy(false);
                        return;
                    }
                    onResult(
                        saveInvoiceEdit(m_context.database(), m->form, m->settings, canEdit,
                                        auditUserOf(m_context.currentUser()), *reason, billToAttach()),
                        this, [this](const SaveOutcome &outcome) { saveEnded(outcome); },
                        [this](std::exception_ptr error) { saveFailed(error); });
                });
            });
        },
        [this](std::exception_ptr error) { saveFailed(error); });
}

// Goes on by calling proceed, either at once or after a yes. A no clears the busy mark set by the
// caller, without which the form could not be saved again.
void VoucherFormScreen::askBeforeSavingNotABill(std::function<void()> proceed)
{
    // Without a supplier or a bill number the save refuses anyway, and says why; asked once, the question is not
    // asked again.
    if (!m->form.isPurchase() || !m->notABill || m->notABill->accepted || !m->form.party ||
        m->form.supplierInvoiceNo.trimmed().isEmpty()) {
        proceed();
        return;
    }
    const BillKind kind = m->notABill->kind;
    const QString text = notABillText(kind) +
                         QStringLiteral(". Saved as a purchase, it adds to what you owe the supplier, puts its goods "
                                        "into stock and its tax into input credit.") +
                         (kind == BillKind::creditNote
                              ? QStringLiteral(" A supplier's credit note is entered as a Purchase Return.")
                              : QString());
    if (!m->dialogs.extras.confirm(this, QStringLiteral("Save as a purchase?"), text,
                                   QStringLiteral("Save as purchase"))) {
        setBusy(false);
        return;
    }
    // Noted before going on, so the yes still holds when this save is refused or fails and the
    // user tries again.
    m->notABill->accepted = true;
    proceed();
}

void VoucherFormScreen::askBeforeSecondEntry(std::function<void()> proceed)
{
    // Without a supplier or a bill number the save refuses anyway, and says why.
    if (!m->form.isPurchase() || !m->form.party || m->form.supplierInvoiceNo.trimmed().isEmpty()) {
        proceed();
        return;
    }
    // The callback runs after a database read, when the form's party may no longer be the one
    // asked about, so the name is kept from now.
    const QString partyName = m->form.party->name;
    // An edit hands over its own id so that it is not taken for a second entry of itself; a new
    // invoice has none.
    const std::optional<int64_t> self = m->form.loaded ? std::optional<int64_t>(m->form.loaded->id) : std::nullopt;
    onResult(
        samePurchaseEntered(m_context.database(), m->form.party->id, m->form.date.date(),
                            m->form.compute(m->settings).grandTotal, self),
        this,
        [this, partyName, proceed = std::move(proceed)](const std::optional<Voucher> &entered) {
            // The question is put only when a matching purchase was found. The test of entered has
            // to come first, as the text reads its value.
            if (entered && !m->dialogs.extras.confirm(this, QStringLiteral("Entered already?"),
                                                      samePurchaseText(*entered, partyName, m->settings),
                                                      QStringLiteral("Save anyway"))) {
                setBusy(false);
                return;
            }
            proceed();
        },
        [this](std::exception_ptr error) { saveFailed(error); });
}

// With a voucher id the invoice is stored, even if its bill file was not attached, and the form
// gives way to the preview. Otherwise the form is freed for another try and the refusal, if there
// is one, is shown.
void VoucherFormScreen::saveEnded(const SaveOutcome &outcome)
{
    if (outcome.voucherId) {
        if (outcome.billNotAttached)
            showMessage(this, QStringLiteral("The purchase was saved, but the bill file could not be attached."));
        // The form may be gone after this call, so the method returns without touching it again.
        openPreview(*outcome.voucherId);
        return;
    }
    setBusy(false);
    if (outcome.refusal)
        showMessage(this, outcome.refusal->text, outcome.refusal->durationMs);
}

void VoucherFormScreen::openPreview(int64_t voucherId)
{
    // Taken before finish(), after which the form's members may no longer be read. The voucher's
    // id is a parameter passed by value and stays good too.
    PageStack &pages = m_pages;
    // The form gives way to the preview; closing the preview returns to whoever opened the form.
    finish();
    pages.open(route::InvoicePreview{voucherId});
}
