// The saves of the invoice form: a new invoice and an edit, each checked in its order and written in one
// transaction.
#include "services/vouchers/voucher_form_model_worker.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/settings/settings_readers.h"
#include "core/vouchers/line_rules.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/item_variants_table.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "services/vouchers/return_credit.h"

#include <algorithm>
#include <cmath>

namespace {

// Only a sale may be saved without a party; every other type is refused here. The later checks can
// therefore rely on a purchase having its supplier.
std::optional<SaveRefusal> _partyCheck(const VoucherForm &form)
{
    if (!form.isSale() && !form.party)
        return SaveRefusal{QStringLiteral("Select a ") + form.partyKind() + QStringLiteral(" for this ") +
                           form.title().toLower()};
    return std::nullopt;
}

// Quantities, prices and amounts a bill can hold (lineValueProblem: the store refuses the same with the same
// words), each line's amount and the whole bill within the limit. Checked before every other rule so that no
// later sentence (the applied return's) speaks for a line that was simply mistyped.
std::optional<SaveRefusal> _limitsCheck(const VoucherForm &form, const GstInvoiceResult &result)
{
    const QString limit = QString::fromUtf8(kMaxAmountText);
    for (size_t i = 0; i < form.lines.size(); ++i) {
        const FormLine &line = form.lines[i];
        const QString where = QStringLiteral("Line %1: ").arg(i + 1);
        if (const std::optional<QString> problem = lineValueProblem(line.qty, line.rate, line.discountPct))
            return SaveRefusal{where + *problem};
        // The limit applies to the line with its tax, so a taxable value just under it can still
        // be refused. The index is tested first because the form's lines and the computed ones are
        // separate vectors.
        if (i < result.lines.size() && result.lines[i].taxableValue + result.lines[i].taxAmount() > kMaxAmount)
            return SaveRefusal{where + QStringLiteral("Amount: %1 at most").arg(limit)};
    }
    // Tests the discount the form actually applies, as invoiceDiscount() returns it, which is also
    // the one _headerRow stores.
    if (const std::optional<QString> problem = invoiceDiscountProblem(form.invoiceDiscount().value))
        return SaveRefusal{*problem};
    // The gross is tested as well because a large discount could bring the grand total under the
    // limit while the gross stays above it.
    if (result.gross > kMaxAmount || result.grandTotal > kMaxAmount)
        return SaveRefusal{QStringLiteral("Total: %1 at most for one transaction").arg(limit)};
    return std::nullopt;
}

// A line of an item sold by size and colour is saved only with its size and colour, as a production run's is.
std::optional<SaveRefusal> _variantCheck(const VoucherForm &form)
{
    // The condition tests whether an index came back, not its value, so a first line at index 0 is
    // caught too. One item is named at a time.
    if (const std::optional<int> index = form.lineAwaitingVariant())
        return SaveRefusal{chooseVariantText(form.lines[size_t(*index)].item.name)};
    return std::nullopt;
}

// The store's own refusal of the rows (what the form's snapshot of an item could not see, such as an item set
// for sizes and colours since it was picked) as the form's refusal; nothing was written.
template <class Write> SaveOutcome _refusedByStore(Write write)
{
    // Only these two exception types become refusals the user can read; anything else passes on to
    // the transaction around the call. `write` must return the voucher's id, which becomes the
    // outcome's.
    try {
        return {write(), std::nullopt};
    } catch (const InvoiceLineError &e) {
        return {std::nullopt, SaveRefusal{QString::fromStdString(e.what())}};
    } catch (const VariantChoiceError &e) {
        return {std::nullopt, SaveRefusal{QString::fromStdString(e.what())}};
    }
}

// A return's line credits no more than its source charged for it.
std::optional<SaveRefusal> _returnCreditCheck(const VoucherForm &form, const SettingsMap &settings,
                                              const GstInvoiceResult &result)
{
    if (const std::optional<QString> problem = overCreditProblem(form, settings, result))
        return SaveRefusal{*problem, 6000};
    return std::nullopt;
}

// The cap held when the return was applied, but lines removed or reduced since then can lower the
// total below it. The half paisa absorbs floating-point residue: 500.004 applied to a total of
// 500.00 passes, 500.01 does not.
std::optional<SaveRefusal> _appliedReturnCheck(const VoucherForm &form, const GstInvoiceResult &result)
{
    if (form.isSale() && form.appliedReturnAmount - result.grandTotal > 0.005)
        return SaveRefusal{
            QStringLiteral("The applied Sales Return exceeds this invoice's total -- reduce it before saving")};
    return std::nullopt;
}

std::optional<SaveRefusal> _supplierBillCheck(sql::Executor &ex, AppDatabase &db, const VoucherForm &form)
{
    if (!form.isPurchase())
        return std::nullopt;
    const QString number = form.supplierInvoiceNo.trimmed();
    // The number is required before the party is looked at, and a number of spaces counts as
    // empty.
    if (number.isEmpty())
        return SaveRefusal{QStringLiteral("Enter the supplier's invoice number")};
    // The saves run _partyCheck earlier, so a purchase has its party by now; the test guards the
    // dereference below if the order of checks changes.
    if (!form.party)
        return std::nullopt;
    // An edit leaves its own voucher out of the search, otherwise saving a purchase with its
    // number unchanged would collide with itself.
    const std::optional<int64_t> ignore = form.loaded ? std::optional<int64_t>(form.loaded->id) : std::nullopt;
    if (!supplierInvoiceExists(ex, db, form.party->id, number, ignore))
        return std::nullopt;
    const QString head =
        QStringLiteral("Bill ") + clipForMessage(number) + QStringLiteral(" from ") + clipForMessage(form.party->name);
    return SaveRefusal{head + (form.loaded ? QStringLiteral(" is already entered under another transaction.")
                                           : QStringLiteral(" is already entered. Check the Daybook before entering it again.")),
                       6000};
}

std::optional<SaveRefusal> _numberCheck(sql::Executor &ex, AppDatabase &db, const VoucherForm &form,
                                        const InvoiceNumbering &numbering)
{
    // Only a typed number can clash with the user's wording, so the other modes skip this. Edits
    // do not run the check: it is called from saveNewInvoice alone.
    if (numbering.mode != NumberingMode::manual)
        return std::nullopt;
    // Trimmed just as manualDocNo is in saveNewInvoice, so the text tested is the text written.
    const QString text = form.docNo.trimmed();
    if (text.isEmpty())
        return SaveRefusal{QStringLiteral("Enter a ") + form.title().toLower() + QStringLiteral(" number")};
    // Sales have their own lookup that takes no type; the rest are searched within the form's
    // type.
    const bool taken = form.isSale() ? saleDocNoExists(ex, db, text, numbering.prefix)
                                     : voucherDocNoExists(ex, db, form.type, text, numbering.prefix);
    if (taken)
        return SaveRefusal{form.title() + QLatin1Char(' ') + clipForMessage(text) +
                           QStringLiteral(" has already been issued")};
    return std::nullopt;
}

bool _split(const VoucherForm &form)
{
    // Without a party, "combo" does not count as a split: no split lines are resolved, and
    // payment() receives an empty resolution.
    return form.party && form.payMode == QLatin1String("combo");
}

std::optional<SaveRefusal> _splitCheck(const VoucherForm &form, const GstInvoiceResult &result)
{
    if (!_split(form))
        return std::nullopt;
    // The parts are resolved against the rounded grand total, the same figure the save uses when
    // it resolves them again for writing.
    const ComboResolution resolved = form.resolveComboLines(result.grandTotal);
    if (resolved.refusal)
        return SaveRefusal{*resolved.refusal};
    return std::nullopt;
}

// The one list of rules for an edit, shared by checkInvoiceEdit and saveInvoiceEdit so that the
// early answer and the save agree. The first refusal wins, so the order decides which message the
// user sees. `result` must be computed from this same form and settings.
std::optional<SaveRefusal> _editChecks(sql::Executor &ex, AppDatabase &db, const VoucherForm &form,
                                       const SettingsMap &settings, const GstInvoiceResult &result, bool canEdit)
{
    if (auto r = _limitsCheck(form, result))
        return r;
    if (auto r = _variantCheck(form))
        return r;
    if (auto r = _partyCheck(form))
        return r;
    // Comes after the limit, variant and party checks, so a user without the right to edit still
    // hears about a mistyped line first.
    if (!canEdit)
        return SaveRefusal{QStringLiteral("Only the owner can edit a saved transaction")};
    if (auto r = _returnCreditCheck(form, settings, result))
        return r;
    if (auto r = _appliedReturnCheck(form, result))
        return r;
    if (auto r = _supplierBillCheck(ex, db, form))
        return r;
    return _splitCheck(form, result);
}

// The header values an invoice stores, for a new one and for an edit alike.
VouchersChanges _headerRow(const VoucherForm &form, const GstInvoiceResult &result, double amountPaid,
                             std::optional<int64_t> paymentAccount)
{
    VouchersChanges v;
    v.partyId = form.party ? std::optional<int64_t>(form.party->id) : std::nullopt;
    v.date = form.date;
    v.subtotal = result.taxableValue;
    // This is the computed discount, while discountType and discountValue below keep how it was
    // entered: for 10 percent they hold "percent" and 10.
    v.discount = result.invoiceDiscount;
    const InvoiceDiscount discount = form.invoiceDiscount();
    v.discountType = discount.value > 0 ? std::optional<QString>(discount.isPercent ? QStringLiteral("percent")
                                                                                     : QStringLiteral("amount"))
                                        : std::nullopt;
    // Type and value are both assigned when there is no discount, so an edit that removes one does
    // not hand over half of the old pair.
    v.discountValue = discount.value > 0 ? discount.value : 0.0;
    // The three taxes are added first and rounded once, which clears the binary residue of the
    // sum.
    v.taxAmount = r2(result.cgst + result.sgst + result.igst);
    v.roundOff = result.roundOff;
    v.total = result.grandTotal;
    v.amountPaid = amountPaid;
    v.paymentAccountId = paymentAccount;
    v.notes = trimmedOrNone(form.notes);
    if (form.isPurchase()) {
        v.supplierInvoiceNo = std::optional<QString>(form.supplierInvoiceNo.trimmed());
        v.supplierInvoiceDate = form.supplierInvoiceDate;
    } else {
        // Assigned as none instead of being skipped, so the header gives both supplier fields a
        // value for every type.
        v.supplierInvoiceNo = std::optional<QString>();
        v.supplierInvoiceDate = std::optional<QDateTime>();
    }
    return v;
}

// After the save's transaction: the bill's copy stays with a saved voucher (the destructor of `copy` removes it
// from a refused save); a copy that could not be made is said.
SaveOutcome _keepingTheCopy(invoiceform::BillCopyForSave &copy, SaveOutcome outcome)
{
    if (!outcome.voucherId)
        return outcome;
    copy.committed();
    // A failed copy does not undo the save: the outcome keeps its voucher id and carries the flag
    // beside it.
    outcome.billNotAttached = copy.failed();
    return outcome;
}

} // namespace

// Runs the checks and the write on the given executor, in one transaction. A form without lines
// returns an outcome with neither an id nor a refusal, so callers must allow for that third case.
SaveOutcome saveNewInvoice(sql::Executor &ex, AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                           std::optional<int64_t> userId, const std::optional<invoiceform::BillAttachment> &bill)
{
    if (form.lines.empty())
        return {};
    // Computed once: the checks, the header and the lines all use this result, so what was tested
    // is what is written.
    const GstInvoiceResult result = form.compute(settings);
    const InvoiceNumbering numbering = numberingFor(form.type, settings);
    // Declared outside the transaction so that it outlives it; _keepingTheCopy still needs it once
    // the outcome is known. A bill passed with any type but a purchase is ignored.
    invoiceform::BillCopyForSave copy(ex, form.isPurchase() ? bill : std::nullopt);
    SaveOutcome outcome = sql::transaction(ex, [&]() -> SaveOutcome {
        // Each check runs only while nothing has been refused, so the user sees the first problem.
        // The checks that query the database come after those that need only the form.
        std::optional<SaveRefusal> refusal = _limitsCheck(form, result);
        if (!refusal)
            refusal = _variantCheck(form);
        if (!refusal)
            refusal = _partyCheck(form);
        if (!refusal)
            refusal = _returnCreditCheck(form, settings, result);
        if (!refusal)
            refusal = _appliedReturnCheck(form, result);
        if (!refusal)
            refusal = _supplierBillCheck(ex, db, form);
        if (!refusal)
            refusal = _numberCheck(ex, db, form, numbering);
        if (!refusal)
            refusal = _splitCheck(form, result);
        if (refusal)
            return {std::nullopt, refusal};

        // _splitCheck has already accepted the same split against the same total, so the refusal
        // is not tested again here.
        const ComboResolution resolved = _split(form) ? form.resolveComboLines(result.grandTotal) : ComboResolution{};
        const auto [amountPaid, account] = form.payment(resolved, result.grandTotal);
        invoiceform::NewInvoiceRows rows;
        rows.voucher = _headerRow(form, result, amountPaid, account);
        // Type, creator and source are added here and not in _headerRow, which edits share; an
        // edit's header therefore does not touch them.
        rows.voucher.type = form.type;
        rows.voucher.createdBy = userId;
        // A source chosen on the form wins over the one the form was prefilled from.
        rows.voucher.sourceVoucherId = form.sourceVoucherId ? form.sourceVoucherId : form.prefillSourceId;
        rows.lines = form.lineRows(result, form.chargesTax(settings));
        rows.payments = resolved.lines;
        rows.numbering = numbering;
        // Either the typed number or the series is handed over, never both.
        if (numbering.mode == NumberingMode::manual)
            rows.manualDocNo = form.docNo.trimmed();
        else
            rows.seriesId = form.seriesId;
        // Applied-return fields on any other type of form are left out of the rows.
        if (form.isSale()) {
            rows.appliedReturnId = form.appliedReturnId;
            rows.appliedReturnAmount = form.appliedReturnAmount;
        }
        return _refusedByStore([&] {
            const int64_t id = invoiceform::writeNewInvoice(ex, db, rows);
            // Needs the new voucher's id, so it follows the write, but it stays inside the
            // transaction so that the record and the voucher are saved together.
            copy.record(ex, db, id);
            return id;
        });
    });
    return _keepingTheCopy(copy, std::move(outcome));
}

// Gives the refusal a save would give now, without writing. None is also returned for a form
// without lines or without a loaded voucher, which saveInvoiceEdit does not save either, so none
// alone does not mean that the edit can be saved.
std::optional<SaveRefusal> checkInvoiceEdit(sql::Executor &ex, AppDatabase &db, const VoucherForm &form,
                                            const SettingsMap &settings, bool canEdit)
{
    if (form.lines.empty() || !form.loaded)
        return std::nullopt;
    return _editChecks(ex, db, form, settings, form.compute(settings), canEdit);
}

// Rewrites the loaded voucher in one transaction. A form without lines or a loaded voucher returns
// an empty outcome, with neither id nor refusal.
SaveOutcome saveInvoiceEdit(sql::Executor &ex, AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                            bool canEdit, const AuditUser &user, const QString &reason,
                            const std::optional<invoiceform::BillAttachment> &bill)
{
    if (form.lines.empty() || !form.loaded)
        return {};
    const GstInvoiceResult result = form.compute(settings);
    const int64_t id = form.loaded->id;
    invoiceform::BillCopyForSave copy(ex, form.isPurchase() ? bill : std::nullopt);
    SaveOutcome outcome = sql::transaction(ex, [&]() -> SaveOutcome {
        // Checked again even if checkInvoiceEdit passed earlier, because the books may have
        // changed in between, for instance by another entry of the same supplier bill.
        if (std::optional<SaveRefusal> refusal = _editChecks(ex, db, form, settings, result, canEdit))
            return {std::nullopt, refusal};
        const ComboResolution resolved = _split(form) ? form.resolveComboLines(result.grandTotal) : ComboResolution{};
        const auto [amountPaid, account] = form.payment(resolved, result.grandTotal);
        const nlohmann::ordered_json changes = form.editChanges(result, amountPaid);
        // The posting that editVoucher makes after its own write runs inside this transaction too.
        return _refusedByStore([&] {
            // Takes both the list of changes, with the user and the reason, and the full header
            // and line rows; both are built from the same result and amount paid, so they describe
            // the same edit.
            editVoucher(ex, db, changes, user, _headerRow(form, result, amountPaid, account),
                        form.lineRows(result, form.chargesTax(settings)), reason, id, resolved.lines);
            // Called for every sale, including one whose appliedReturnId is none, so that the call
            // also covers a return taken off during the edit.
            if (form.isSale())
                setSaleCreditAdjustment(ex, db, form.appliedReturnId, id, form.appliedReturnAmount);
            copy.record(ex, db, id);
            return id;
        });
    });
    return _keepingTheCopy(copy, std::move(outcome));
}

QFuture<SaveOutcome> saveNewInvoice(AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                                    std::optional<int64_t> userId,
                                    const std::optional<invoiceform::BillAttachment> &bill)
{
    // The form, settings and bill are captured by value, so the caller may go on changing its own
    // while the work is pending. The database is captured by reference and must outlive the
    // returned future.
    return db.run([&db, form, settings, userId, bill](sql::Executor &ex) {
        return saveNewInvoice(ex, db, form, settings, userId, bill);
    });
}

QFuture<std::optional<SaveRefusal>> checkInvoiceEdit(AppDatabase &db, const VoucherForm &form,
                                                     const SettingsMap &settings, bool canEdit)
{
    // Captures copies too, so the answer speaks for the form as it was at the call, not for later
    // typing.
    return db.run([&db, form, settings, canEdit](sql::Executor &ex) {
        return checkInvoiceEdit(ex, db, form, settings, canEdit);
    });
}

QFuture<SaveOutcome> saveInvoiceEdit(AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                                     bool canEdit, const AuditUser &user, const QString &reason,
                                     const std::optional<invoiceform::BillAttachment> &bill)
{
    // The user and reason are copied along with the form, as the caller's references may be gone
    // when the work runs.
    return db.run([&db, form, settings, canEdit, user, reason, bill](sql::Executor &ex) {
        return saveInvoiceEdit(ex, db, form, settings, canEdit, user, reason, bill);
    });
}

PrefillData loadPrefillData(sql::Executor &ex, const AppDatabase &db, const VoucherPrefill &prefill)
{
    PrefillData data;
    // Without a party id the lookup is skipped and data.party keeps its default.
    if (prefill.partyId)
        data.party = invoiceform::partyById(ex, db, *prefill.partyId);
    // Ids are collected in line order, and an item on two lines is listed twice; nothing here
    // removes repeats.
    std::vector<int64_t> ids;
    for (const VoucherPrefillLine &l : prefill.lines)
        ids.push_back(l.itemId);
    data.items = invoiceform::itemsByIds(ex, db, ids);
    return data;
}

QFuture<PrefillData> loadPrefillData(AppDatabase &db, const VoucherPrefill &prefill)
{
    // The prefill is copied into the task for the same reason as the form in the saves.
    return db.run([&db, prefill](sql::Executor &ex) { return loadPrefillData(ex, db, prefill); });
}
