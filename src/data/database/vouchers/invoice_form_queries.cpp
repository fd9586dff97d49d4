/*
 * Reads and writes the rows behind an invoice: its lookups, the saved voucher with everything
 * shown beside it, and the one transaction that numbers, stores and posts a new one. Each
 * operation has a form taking an sql::Executor that does the work, and a form returning a QFuture
 * that hands the same call to db.run. The number proposed before saving and the number written
 * come from the same helper, but only the one taken inside writeNewInvoice counts. Amounts of
 * 0.005 or less are treated as nothing throughout, so rounding remainders never appear as credit
 * or dues.
 */
#include "data/database/vouchers/invoice_form_queries_worker.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/database/vouchers/series_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/voucher_payments_table.h"

#include <map>

namespace invoiceform {

namespace {

// "?, ?, ?" for n values.
std::string _marks(size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

// The printed number of another voucher, used to label both a return's source and the return whose
// credit a sale took. It is rebuilt from that voucher's current row, and a voucher that is gone
// gives no label instead of an error.
std::optional<QString> _printedNumberOf(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    const std::optional<Voucher> v = db.vouchers().byId(ex, voucherId);
    if (!v)
        return std::nullopt;
    return printedDocNo(v->number, VoucherTypeDefaults::prefixFor(v->type), v->docNo);
}

// Sales count through their own function, all other types through the general one. Both
// proposedDocNo and writeNewInvoice come through here, so a change to the choice of counter
// reaches the proposal and the saved number together.
int64_t _nextNumber(sql::Executor &ex, const AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                    const QDateTime &date)
{
    return type == QLatin1String("sale") ? nextSaleNumber(ex, db, numbering, date)
                                         : nextNumberForType(ex, db, type, numbering, date);
}

// Joins lines, items and variants in memory: one query for the lines, one for all their items, and
// one more for each line that names a variant. The result follows the order of the lines, since
// itemsByIds promises none.
std::vector<SavedInvoiceLine> _savedLines(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    const std::vector<VoucherLine> lines = db.voucherLines().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"id\"",
                                                                    {voucherId});
    std::vector<int64_t> itemIds;
    for (const VoucherLine &l : lines)
        itemIds.push_back(l.itemId);
    // Keyed by item id because several lines may name the same item. The IN query returns such an
    // item once, however often its id was listed.
    std::map<int64_t, Item> items;
    for (Item &item : itemsByIds(ex, db, itemIds))
        items.emplace(item.id, std::move(item));
    std::vector<SavedInvoiceLine> out;
    for (const VoucherLine &l : lines) {
        const auto found = items.find(l.itemId);
        if (found == items.end())
            continue; // the item table refuses to lose an item that lines name; kept for safety
        // The item is copied, not moved, out of the map: a later line with the same item needs it
        // again.
        SavedInvoiceLine row{l, found->second};
        if (l.itemVariantId) {
            // A variant that no longer exists leaves colour and size empty, and the line itself is
            // still returned.
            if (const std::optional<ItemVariant> variant = db.itemVariants().byId(ex, *l.itemVariantId)) {
                row.color = variant->color;
                row.size = variant->size;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// The sale of a sales return, the purchase of a purchase return; none for any other voucher.
std::optional<ReturnSource> _returnSource(sql::Executor &ex, const AppDatabase &db, const Voucher &voucher)
{
    const QString sourceType = voucher.type == QLatin1String("sales_return")      ? QStringLiteral("sale")
                               : voucher.type == QLatin1String("purchase_return") ? QStringLiteral("purchase")
                                                                                  : QString();
    if (sourceType.isEmpty() || !voucher.sourceVoucherId)
        return std::nullopt;
    std::optional<Voucher> source = db.vouchers().byId(ex, *voucher.sourceVoucherId);
    // The source must also be of the matching type. A sales return pointing at a purchase gets no
    // ReturnSource here, although loadSavedInvoice still fills its sourceLabel.
    if (!source || source->type != sourceType)
        return std::nullopt;
    std::vector<SavedInvoiceLine> lines = _savedLines(ex, db, source->id);
    return ReturnSource{std::move(*source), std::move(lines)};
}

} // namespace

std::vector<Item> itemsByName(sql::Executor &ex, const AppDatabase &db)
{
    // COLLATE BINARY overrides whatever collation the column has, so "Zinc" sorts before "apple".
    // The id settles equal names, which keeps the order stable between reads.
    return db.items().select(ex, "ORDER BY \"name\" COLLATE BINARY, \"id\"");
}

std::optional<Item> itemById(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    return db.items().byId(ex, itemId);
}

std::vector<Item> itemsByIds(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &itemIds)
{
    // No ids means no rows, answered without running a query.
    if (itemIds.empty())
        return {};
    sql::SqlArgs args;
    for (int64_t id : itemIds)
        args.push_back(id);
    // One mark is written for each id, so the count of marks always equals the count of bound
    // values: three ids give "IN (?, ?, ?)". Ids without a row are simply absent from the result.
    return db.items().select(ex, "WHERE \"id\" IN (" + _marks(itemIds.size()) + ")", args);
}

std::vector<Party> partiesOfKind(sql::Executor &ex, const AppDatabase &db, const QString &kind)
{
    return db.parties().select(ex, "WHERE \"type\" = ? OR \"type\" = 'both' ORDER BY \"name\", \"id\"", {kind});
}

std::optional<Party> partyById(sql::Executor &ex, const AppDatabase &db, int64_t partyId)
{
    return db.parties().byId(ex, partyId);
}

QString proposedDocNo(sql::Executor &ex, const AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                      const std::optional<QString> &seriesId, const QDateTime &date)
{
    // The series is consulted in automatic mode only, and its next number is read without being
    // taken, so asking twice can propose the same text. A series id that finds no row falls
    // through to the type's own counter.
    if (numbering.mode == NumberingMode::automatic && seriesId) {
        if (const std::optional<InvoiceSeries> series = invoiceSeriesById(ex, db, *seriesId))
            return series->format(series->nextNumber);
    }
    return numbering.format(_nextNumber(ex, db, type, numbering, date));
}

std::optional<SavedInvoice> loadSavedInvoice(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    const std::optional<Voucher> voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        return std::nullopt;
    // The voucher row alone decides whether there is a result. The party, labels, source and
    // credit are filled in where they can be found and stay empty otherwise, so a deleted party
    // does not stop an invoice from reopening.
    SavedInvoice saved{*voucher};
    if (voucher->partyId)
        saved.party = db.parties().byId(ex, *voucher->partyId);
    saved.lines = _savedLines(ex, db, voucherId);
    if (voucher->sourceVoucherId) {
        saved.sourceLabel = _printedNumberOf(ex, db, *voucher->sourceVoucherId);
        saved.returnSource = _returnSource(ex, db, *voucher);
    }
    saved.payments = voucherPaymentLinesFor(ex, db, voucherId);
    // Only a sale can have taken a return's credit, so other types skip the query.
    // saleCreditAdjustment throws when it finds more than one credit, and that error then ends the
    // whole load.
    if (voucher->type == QLatin1String("sale")) {
        saved.adjustment = saleCreditAdjustment(ex, db, voucherId);
        if (saved.adjustment)
            saved.adjustmentLabel = _printedNumberOf(ex, db, saved.adjustment->returnVoucherId);
    }
    // The leading :: names the global executor form. The moneyAccounts of this namespace takes
    // just the database and returns a future.
    saved.moneyAccounts = ::moneyAccounts(ex, db);
    return saved;
}

int64_t writeNewInvoice(sql::Executor &ex, AppDatabase &db, const NewInvoiceRows &rows)
{
    // The order inside matters: the rows are checked before any number is taken, the voucher goes
    // in before the rows that need its id, and posting comes after payments and lines are stored.
    // An exception from any step undoes the steps before it.
    return sql::transaction(ex, [&] {
        checkVoucherRows(ex, db, rows.voucher, rows.lines);
        const QString type = rows.voucher.type.value();
        const QDateTime date = rows.voucher.date.value();
        int64_t number = 0;
        QString docNo;
        if (rows.manualDocNo) {
            docNo = rows.manualDocNo->trimmed();
            // The typed text is kept as the printed number, and its trailing digits become the
            // stored one: "A/17" is saved with number 17. Text without trailing digits still needs
            // a number, so the type's counter supplies it.
            const std::optional<int64_t> trailing = trailingNumber(docNo);
            number = trailing ? *trailing : _nextNumber(ex, db, type, rows.numbering, date);
        } else {
            // The stored number comes from the type's counter even when a series names the
            // invoice, so the two may differ: number 12 can be printed with the series' number 5.
            number = _nextNumber(ex, db, type, rows.numbering, date);
            std::optional<InvoiceSeries> series;
            std::optional<int64_t> allocated;
            if (rows.seriesId) {
                // Allocating comes first and the series is read afterwards for its format only.
                // The text must use the allocated value, because the row's nextNumber may already
                // stand for the following invoice. When nothing is allocated, the series stays
                // empty and the type's own format is used.
                allocated = allocateInvoiceSeriesNumber(ex, db, *rows.seriesId);
                if (allocated)
                    series = invoiceSeriesById(ex, db, *rows.seriesId);
            }
            docNo = series ? series->format(*allocated) : rows.numbering.format(number);
        }

        VouchersChanges voucher = rows.voucher;
        voucher.number = number;
        voucher.docNo = std::optional<QString>(docNo);
        const int64_t id = db.vouchers().insert(ex, voucher);
        for (size_t i = 0; i < rows.payments.size(); ++i) {
            VoucherPaymentsChanges p =
                VoucherPaymentsChanges::insert(id, rows.payments[i].accountId, rows.payments[i].amount);
            // The position in the list is stored from 0 upwards, which preserves the order in
            // which the Split payments were given.
            p.sortOrder = static_cast<int64_t>(i);
            db.voucherPayments().insert(ex, p);
        }
        // Each line is taken by value because the caller's rows are const and the voucher id is
        // known only now. Inserting them in list order matters, as _savedLines later sorts by line
        // id.
        for (VoucherLinesChanges line : rows.lines) {
            line.voucherId = id;
            db.voucherLines().insert(ex, line);
        }
        // Posted inside the same transaction: a voucher is never left saved outside the ledger.
        postVoucher(ex, db, id);
        // The credit is recorded last since it refers to the new sale's id. It needs a sale, a
        // chosen return and more than 0.005: an amount of 0.004 writes no credit.
        if (type == QLatin1String("sale") && rows.appliedReturnId && rows.appliedReturnAmount > 0.005)
            setSaleCreditAdjustment(ex, db, rows.appliedReturnId, id, rows.appliedReturnAmount);
        return id;
    });
}

QFuture<std::vector<Item>> itemsByName(AppDatabase &db)
{
    // The executor argument selects the overload that does the work. The database is captured by
    // reference here and in the other future forms, so it has to outlive the queued call.
    return db.run([&db](sql::Executor &ex) { return itemsByName(ex, db); });
}

QFuture<std::optional<Item>> itemById(AppDatabase &db, int64_t itemId)
{
    // The namespace is spelled out because AppDatabase is a global type: an unqualified call would
    // also consider a global itemById with the same arguments.
    return db.run([&db, itemId](sql::Executor &ex) { return invoiceform::itemById(ex, db, itemId); });
}

QFuture<std::vector<Party>> partiesOfKind(AppDatabase &db, const QString &kind)
{
    return db.run([&db, kind](sql::Executor &ex) { return partiesOfKind(ex, db, kind); });
}

QFuture<std::optional<Party>> partyById(AppDatabase &db, int64_t partyId)
{
    return db.run([&db, partyId](sql::Executor &ex) { return invoiceform::partyById(ex, db, partyId); });
}

QFuture<QString> proposedDocNo(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                               const std::optional<QString> &seriesId, const QDateTime &date)
{
    // The arguments are captured by value, since the references passed in may be gone by the time
    // the worker runs this.
    return db.run([&db, type, numbering, seriesId, date](sql::Executor &ex) {
        return proposedDocNo(ex, db, type, numbering, seriesId, date);
    });
}

QFuture<std::optional<SavedInvoice>> loadSavedInvoice(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return loadSavedInvoice(ex, db, voucherId); });
}

QFuture<std::vector<Account>> moneyAccounts(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return ::moneyAccounts(ex, db); });
}

} // namespace invoiceform

std::optional<VoucherCreditAdjustment> saleCreditAdjustment(sql::Executor &ex, const AppDatabase &db,
                                                            int64_t saleVoucherId)
{
    auto rows = db.voucherCreditAdjustments().select(ex, "WHERE \"sale_voucher_id\" = ?", {saleVoucherId});
    // Two credits on one sale raise an error instead of one being picked, as either choice would
    // misstate what the sale took.
    if (rows.size() > 1)
        throw std::runtime_error("The sale " + std::to_string(saleVoucherId) + " has more than one return credit");
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<OutstandingReturnRow> outstandingSalesReturns(sql::Executor &ex, const AppDatabase &, int64_t partyId,
                                                          std::optional<int64_t> editedSaleId)
{
    // The inner query sums, for each return of this party, the credits taken by sales that are
    // neither cancelled nor the edited one. The left join keeps returns without credits, whose sum
    // then counts as 0. A return of 1000 with 300 applied by another sale and 200 by the edited
    // one shows 700 usable. When no sale is edited, -1 stands in as an id that matches none.
    std::vector<OutstandingReturnRow> rows;
    // The party's vouchers through the party's index (the unary plus keeps the type's index out), and only
    // their credits summed.
    ex.forEachRow("SELECT v.\"id\", v.\"number\", v.\"doc_no\", v.\"date\", v.\"total\" - COALESCE(a.\"applied\", 0) "
                  "FROM \"vouchers\" v LEFT JOIN (SELECT c.\"return_voucher_id\" AS rid, SUM(c.\"amount\") AS applied "
                  "FROM \"voucher_credit_adjustments\" c JOIN \"vouchers\" s ON s.\"id\" = c.\"sale_voucher_id\" "
                  "WHERE s.\"status\" != 'cancelled' AND s.\"id\" != ? AND c.\"return_voucher_id\" IN "
                  "(SELECT \"id\" FROM \"vouchers\" WHERE \"party_id\" = ? AND \"type\" = 'sales_return') "
                  "GROUP BY c.\"return_voucher_id\") a "
                  "ON a.rid = v.\"id\" WHERE +v.\"type\" = 'sales_return' AND v.\"party_id\" = ? "
                  "AND v.\"status\" != 'cancelled' ORDER BY v.\"date\", v.\"id\"",
                  {editedSaleId.value_or(-1), partyId, partyId}, [&](sql::Statement &st) {
                      const double usable = st.real(4);
                      if (usable <= 0.005)
                          return;
                      const QString docNo = st.isNull(2) ? QString() : st.text(2);
                      rows.push_back({st.int64(0),
                                      docNo.isEmpty() ? QStringLiteral("#") + QString::number(st.int64(1)) : docNo,
                                      sql::fromEpochSeconds(st.int64(3)), usable});
                  });
    return rows;
}

std::optional<double> invoiceOutstanding(sql::Executor &ex, const AppDatabase &db, int64_t voucherId,
                                         const QDateTime &now)
{
    const std::optional<Voucher> v = db.vouchers().byId(ex, voucherId);
    if (!v || (v->type != QLatin1String("sale") && v->type != QLatin1String("purchase")))
        return std::nullopt;
    // A voucher dated exactly `now` still counts; only a later one is left out.
    if (v->status == QLatin1String("cancelled") || !v->partyId || v->date > now)
        return std::nullopt;
    const QString returnType = v->type == QLatin1String("sale") ? QStringLiteral("sales_return")
                                                                 : QStringLiteral("purchase_return");
    // Each return counts by its total less what was already paid on it, because a refunded part no
    // longer lowers the bill. For a bill of 1000 with 400 paid and a return of 300 of which 100
    // was refunded, the net return is 200 and 400 remains due.
    const sql::SqlValue returned =
        ex.scalar("SELECT COALESCE(SUM(\"total\" - \"amount_paid\"), 0) FROM \"vouchers\" WHERE \"type\" = ? "
                  "AND \"source_voucher_id\" = ? AND \"status\" != 'cancelled'",
                  {returnType, voucherId});
    const double returnedNet = sql::realOf(returned);
    const double due = v->total - v->amountPaid - returnedNet;
    // This also covers overpaid bills: a negative remainder is reported as none, not as a credit.
    if (due <= 0.005)
        return std::nullopt;
    return due;
}

QFuture<std::optional<VoucherCreditAdjustment>> saleCreditAdjustment(AppDatabase &db, int64_t saleVoucherId)
{
    return db.run([&db, saleVoucherId](sql::Executor &ex) { return saleCreditAdjustment(ex, db, saleVoucherId); });
}

QFuture<std::vector<OutstandingReturnRow>> outstandingSalesReturns(AppDatabase &db, int64_t partyId,
                                                                   std::optional<int64_t> editedSaleId)
{
    return db.run([&db, partyId, editedSaleId](sql::Executor &ex) {
        return outstandingSalesReturns(ex, db, partyId, editedSaleId);
    });
}

QFuture<std::optional<double>> invoiceOutstanding(AppDatabase &db, int64_t voucherId, const QDateTime &now)
{
    // `now` is fixed when the call is made, so waiting for the worker does not shift the date
    // limit.
    return db.run([&db, voucherId, now](sql::Executor &ex) { return invoiceOutstanding(ex, db, voucherId, now); });
}
