#pragma once

#include "services/vouchers/voucher_form_model.h"

// The executor forms of voucher_form_model.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Saves a new invoice: the checks in their order (the lines' values and sizes and colours, party, a return's
// credit within what its source charged, applied return, supplier's bill, typed number, Split rows), then in one
// transaction the number, the series, the voucher, its payments and lines, its posting and the applied return. The duplicate checks run inside the same transaction, so no other
// window can take the number in between. A purchase given `bill` is saved with it: the file is copied before the
// transaction and recorded inside it, and the copy is removed when the transaction does not commit (a refusal
// included); a copy that cannot be made leaves the purchase saved without it (billNotAttached).
SaveOutcome saveNewInvoice(sql::Executor &ex, AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                           std::optional<int64_t> userId,
                           const std::optional<invoiceform::BillAttachment> &bill = std::nullopt);

// The checks of an edit before its reason is asked (party, the edit right, a return's credit, applied return,
// supplier's bill, Split rows); none when they pass.
std::optional<SaveRefusal> checkInvoiceEdit(sql::Executor &ex, AppDatabase &db, const VoucherForm &form,
                                            const SettingsMap &settings, bool canEdit);
// Saves an edit with its reason: the checks again, then in one transaction the row, lines and payments
// replaced, the audit row when something changed, the posting and the applied return; a purchase's `bill` as a
// new one's.
SaveOutcome saveInvoiceEdit(sql::Executor &ex, AppDatabase &db, const VoucherForm &form, const SettingsMap &settings,
                            bool canEdit, const AuditUser &user, const QString &reason,
                            const std::optional<invoiceform::BillAttachment> &bill = std::nullopt);

PrefillData loadPrefillData(sql::Executor &ex, const AppDatabase &db, const VoucherPrefill &prefill);
