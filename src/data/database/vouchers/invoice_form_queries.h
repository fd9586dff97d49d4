#pragma once

#include "core/accounting/posting.h"
#include "core/invoice/numbering.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The reads the invoice form makes while it is open, and the one transaction that writes a new invoice. They
// sit in their own namespace so that the item and party stores can keep names of their own.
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

// A saved line with what the form shows of it.
struct SavedInvoiceLine
{
    VoucherLine line;
    Item item;
    std::optional<QString> color{};
    std::optional<QString> size{};
};

// A saved sale, purchase or return as the form reopens it.
struct SavedInvoice
{
    Voucher voucher;
    std::optional<Party> party{};
    // In the order they were written.
    std::vector<SavedInvoiceLine> lines{};
    // The printed number of the source voucher, when it still exists.
    std::optional<QString> sourceLabel{};
    std::vector<PaymentLine> payments{};
    std::optional<VoucherCreditAdjustment> adjustment{};
    std::optional<QString> adjustmentLabel{};
    std::vector<Account> moneyAccounts{};
};

// None when no voucher has the id.
std::optional<SavedInvoice> loadSavedInvoice(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// The rows of a new invoice, its number still to be taken.
struct NewInvoiceRows
{
    VouchersChanges voucher;             // every column but number and doc_no
    std::vector<VoucherLinesChanges> lines{};
    std::vector<PaymentLine> payments{};   // Split payments, in order
    // The numbering: the typed text in manual numbering, else the type's counter and the chosen series.
    InvoiceNumbering numbering{};
    std::optional<QString> manualDocNo{};
    std::optional<QString> seriesId{};
    // The sales return applied to a sale, recorded with it (none, or half a paisa or less: no credit).
    std::optional<int64_t> appliedReturnId{};
    double appliedReturnAmount = 0;
};

// Writes a new invoice in the transaction the caller holds (or its own): takes its number (the manual text's
// trailing digits, else the type's next number for its date; the series' next number names it when one is
// chosen and automatic), inserts the voucher, its Split payments and its lines, posts it, and records the
// applied sales return. Returns the new voucher's id. Nothing is written when any step fails, nor when
// checkVoucherRows (voucher_queries.h) refuses the rows, which it does first.
int64_t writeNewInvoice(sql::Executor &ex, AppDatabase &db, const NewInvoiceRows &rows);

// The same reads on the database's worker, for screens.
[[nodiscard]] QFuture<std::vector<Item>> itemsByName(AppDatabase &db);
[[nodiscard]] QFuture<std::optional<Item>> itemById(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::vector<Party>> partiesOfKind(AppDatabase &db, const QString &kind);
[[nodiscard]] QFuture<std::optional<Party>> partyById(AppDatabase &db, int64_t partyId);
[[nodiscard]] QFuture<QString> proposedDocNo(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                                             const std::optional<QString> &seriesId, const QDateTime &date);
[[nodiscard]] QFuture<std::optional<SavedInvoice>> loadSavedInvoice(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<std::vector<Account>> moneyAccounts(AppDatabase &db);

} // namespace invoiceform
