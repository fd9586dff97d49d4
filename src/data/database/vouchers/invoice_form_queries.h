#pragma once

#include "core/accounting/posting.h"
#include "core/accounting/records.h"
#include "core/invoice/numbering.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "core/vouchers/records.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// The reads the invoice form makes while it is open, and the one transaction that writes a new invoice. They
// sit in their own namespace so that the item and party stores can keep names of their own.
namespace invoiceform {

// A saved line with what the form shows of it.
struct SavedInvoiceLine
{
    VoucherLine line;
    Item item;
    std::optional<QString> color{};
    std::optional<QString> size{};
};

// The sale or purchase a return was copied from, with its lines in the order they were written: what the
// return's credit is measured against.
struct ReturnSource
{
    Voucher voucher;
    std::vector<SavedInvoiceLine> lines{};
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
    // A return's source, when it still exists and is of the type a return of its kind is copied from.
    std::optional<ReturnSource> returnSource{};
    std::vector<PaymentLine> payments{};
    std::optional<VoucherCreditAdjustment> adjustment{};
    std::optional<QString> adjustmentLabel{};
    std::vector<Account> moneyAccounts{};
};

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

// A sales return of a party that still has credit to give.
struct OutstandingReturnRow
{
    int64_t voucherId = 0;
    QString label; // doc_no, else "#" + number
    QDateTime date;
    double usable = 0; // total less what active sales other than the edited one applied
    bool operator==(const OutstandingReturnRow &) const = default;
};

// The credit and dues the form shows beside a sale or purchase, on the database's worker.
[[nodiscard]] QFuture<std::optional<VoucherCreditAdjustment>> saleCreditAdjustment(AppDatabase &db,
                                                                                   int64_t saleVoucherId);
[[nodiscard]] QFuture<std::vector<OutstandingReturnRow>> outstandingSalesReturns(
    AppDatabase &db, int64_t partyId, std::optional<int64_t> editedSaleId = {});
[[nodiscard]] QFuture<std::optional<double>> invoiceOutstanding(AppDatabase &db, int64_t voucherId,
                                                                const QDateTime &now);
