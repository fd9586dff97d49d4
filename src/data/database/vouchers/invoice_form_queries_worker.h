#pragma once

#include "data/database/vouchers/invoice_form_queries.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

namespace invoiceform {

// Every item, services included, by name in plain character order (capitals before small letters).
std::vector<Item> itemsByName(sql::Executor &ex, const AppDatabase &db);
std::optional<Item> itemById(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The items among the ids that still exist, in no stated order.
std::vector<Item> itemsByIds(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &itemIds);
// The parties of one kind ("customer" or "supplier") or of both kinds, by name.
std::vector<Party> partiesOfKind(sql::Executor &ex, const AppDatabase &db, const QString &kind);
std::optional<Party> partyById(sql::Executor &ex, const AppDatabase &db, int64_t partyId);

// The number shown in a new invoice's number field before saving: the chosen series' next number in
// automatic numbering, else the type's next number for the date, formatted by its rule. Only a proposal: the
// saved number is taken inside the saving transaction.
QString proposedDocNo(sql::Executor &ex, const AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                      const std::optional<QString> &seriesId, const QDateTime &date);

// None when no voucher has the id.
std::optional<SavedInvoice> loadSavedInvoice(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Writes a new invoice in the transaction the caller holds (or its own): takes its number (the manual text's
// trailing digits, else the type's next number for its date; the series' next number names it when one is
// chosen and automatic), inserts the voucher, its Split payments and its lines, posts it, and records the
// applied sales return. Returns the new voucher's id. Nothing is written when any step fails, nor when
// checkVoucherRows (voucher_queries.h) refuses the rows, which it does first.
int64_t writeNewInvoice(sql::Executor &ex, AppDatabase &db, const NewInvoiceRows &rows);

} // namespace invoiceform

// The sale's sales-return credit, or none. Throws when the sale has more than one (never left by
// setSaleCreditAdjustment).
std::optional<VoucherCreditAdjustment> saleCreditAdjustment(sql::Executor &ex, const AppDatabase &db,
                                                            int64_t saleVoucherId);
// The party's sales returns with credit left, by date: credit applied by cancelled sales counts as free, and
// the sale being edited sees its own credit as free.
std::vector<OutstandingReturnRow> outstandingSalesReturns(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                                                          std::optional<int64_t> editedSaleId = {});
// The unpaid amount of one sale or purchase: its total less what was paid on it and less what its active
// returns carry net of their own payments. None for other types, a missing voucher, a bill without a party,
// a bill dated after `now`, or half a paisa or less due.
std::optional<double> invoiceOutstanding(sql::Executor &ex, const AppDatabase &db, int64_t voucherId,
                                         const QDateTime &now);
