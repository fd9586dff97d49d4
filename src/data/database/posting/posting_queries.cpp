#include "data/database/posting/posting_queries_worker.h"

#include "core/gst/gst_return_rules.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/items/unit_queries.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/day_totals.h"
#include "data/sql/work_cache.h"
#include "data/tables/vouchers_table.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct LineSums
{
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

constexpr const char *kLineSumsSql = "SELECT TOTAL(\"taxable_value\"), TOTAL(\"cgst\"), TOTAL(\"sgst\"), "
                                     "TOTAL(\"igst\") FROM \"voucher_lines\" WHERE \"voucher_id\" = ?";

LineSums _lineSums(sql::Executor &ex, int64_t voucherId)
{
    LineSums s;
    ex.forEachRow(kLineSumsSql, {voucherId}, [&](sql::Statement &st) {
                      s = {st.real(0), st.real(1), st.real(2), st.real(3)};
                  });
    return s;
}

VoucherPosting _voucherPosting(const Voucher &v, const LineSums &sums, std::vector<PaymentLine> payments,
                               const std::function<bool()> &isInterState)
{
    const bool hasLineFigures = sums.taxable != 0 || sums.cgst != 0 || sums.igst != 0;
    double cgst = sums.cgst, sgst = sums.sgst, igst = sums.igst;
    if (!hasLineFigures && v.taxAmount != 0) {
        // A header-only voucher: its tax is split by the place of supply as the returns split it; the round-off
        // line takes up the paisa an odd tax's halves add.
        const GstTaxSplit split =
            splitHeaderTax(v.taxAmount, isInterState() ? SupplyType::interState : SupplyType::intraState);
        cgst = split.cgst;
        sgst = split.sgst;
        igst = split.igst;
    }
    VoucherPosting p;
    p.type = v.type;
    p.partyId = v.partyId;
    p.taxable = hasLineFigures ? sums.taxable : v.subtotal;
    p.cgst = cgst;
    p.sgst = sgst;
    p.igst = igst;
    p.roundOff = v.roundOff;
    p.total = v.total;
    p.amountPaid = v.amountPaid;
    p.accountId = v.accountId;
    p.paymentAccountId = v.paymentAccountId;
    p.paymentLines = std::move(payments);
    p.labourCost = v.labourCost;
    p.overheadCost = v.overheadCost;
    return p;
}

bool _isCancelled(const Voucher &v)
{
    return v.status == QLatin1String("cancelled");
}

void _writeVoucherEntry(sql::Executor &ex, AppDatabase &db, const Voucher &v, const VoucherPosting &p)
{
    EntryLinks links;
    links.voucherId = v.id;
    _writeEntry(ex, db, v.date, v.notes, postingsFor(p), links);
}

// The journal's secondary indexes, dropped for the span of a rewrite of the whole journal and made again from
// their own definitions at its end: kept up row by row, the deletes and inserts of a million entries write every
// index page many times over, while one index made from the finished table is one sort. The lines' entry index
// stays: the entries' delete reaches their lines through it. Each opening posted looks for its old entry without
// an index then, through what is left of the journal after the delete (the manual entries and the openings
// posted before it); kept, the opening keys' indexes cost the rebuild a third more than those looks. Inside the
// rewrite's transaction, so a failure brings the indexes back with the rows.
class _JournalIndexesSetAside
{
public:
    explicit _JournalIndexesSetAside(sql::Executor &ex) : m_ex(ex)
    {
        std::vector<std::string> names;
        ex.forEachRow("SELECT \"name\", \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'index' AND \"sql\" IS NOT NULL "
                      "AND \"tbl_name\" IN ('journal_entries', 'journal_lines') AND \"name\" != "
                      "'idx_journal_lines_entry_id' ORDER BY \"name\"",
                      {}, [&](sql::Statement &st) {
                          names.push_back(st.text(0).toStdString());
                          m_definitions.push_back(st.text(1).toStdString());
                      });
        for (const std::string &name : names)
            ex.execute("DROP INDEX \"" + name + "\"");
    }

    void restore()
    {
        for (const std::string &definition : m_definitions)
            m_ex.execute(definition);
        m_definitions.clear();
    }

private:
    sql::Executor &m_ex;
    std::vector<std::string> m_definitions;
};

} // namespace

std::vector<PaymentLine> voucherPaymentLinesFor(sql::Executor &ex, const AppDatabase &, int64_t voucherId)
{
    std::vector<PaymentLine> lines;
    ex.forEachRow("SELECT \"account_id\", \"amount\" FROM \"voucher_payments\" WHERE \"voucher_id\" = ? "
                  "ORDER BY \"sort_order\", \"id\"",
                  {voucherId}, [&](sql::Statement &st) {
                      lines.push_back({st.int64(0), st.real(1)});
                  });
    return lines;
}

void postVoucher(sql::Executor &ex, AppDatabase &db, int64_t voucherId)
{
    sql::transaction(ex, [&] {
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"voucher_id\" = ?", {voucherId});
        const auto v = db.vouchers().byId(ex, voucherId);
        if (!v || _isCancelled(*v))
            return;
        const VoucherPosting p =
            _voucherPosting(*v, _lineSums(ex, voucherId), voucherPaymentLinesFor(ex, db, voucherId),
                            [&] { return isInterStateParty(ex, db, v->partyId); });
        _writeVoucherEntry(ex, db, *v, p);
    });
}

void rebuildLedger(sql::Executor &ex, AppDatabase &db)
{
    _invalidateAccountCache(db);
    // The rebuild rewrites the whole journal and its indexes in one transaction.
    const sql::WorkCache cache(ex);
    sql::transaction(ex, [&] {
        // The day totals are recomputed once at the end instead of row by row.
        suspendDayTotals(ex);
        _JournalIndexesSetAside indexes(ex);
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"voucher_id\" IS NOT NULL OR \"party_opening_for\" IS NOT "
                   "NULL OR \"account_opening_for\" IS NOT NULL");
        std::vector<int64_t> ids;
        ex.forEachRow("SELECT \"id\" FROM \"accounts\" ORDER BY \"id\"", {},
                      [&](sql::Statement &st) { ids.push_back(st.int64(0)); });
        for (const int64_t id : ids)
            postAccountOpening(ex, db, id);
        ids.clear();
        ex.forEachRow("SELECT \"id\" FROM \"parties\" ORDER BY \"id\"", {},
                      [&](sql::Statement &st) { ids.push_back(st.int64(0)); });
        for (const int64_t id : ids)
            postPartyOpening(ex, db, id);

        // The same steps as postVoucher, voucher by voucher in date order. The vouchers are streamed from one
        // statement rather than read whole, so memory stays bounded however large the books, and only the columns
        // posting reads are read (the date as its stored seconds, written back unchanged). The line sums are
        // postVoucher's own query per voucher (an index lookup); the split payments, which few vouchers have and
        // which no index reaches by voucher, are read once. Every voucher entry was deleted above, so nothing is
        // left to delete per voucher, and each entry is written without a savepoint of its own: a failure rolls
        // the whole rebuild back.
        std::unordered_map<int64_t, std::vector<PaymentLine>> payments;
        ex.forEachRow("SELECT \"voucher_id\", \"account_id\", \"amount\" FROM \"voucher_payments\" "
                      "ORDER BY \"voucher_id\", \"sort_order\", \"id\"",
                      {}, [&](sql::Statement &st) { payments[st.int64(0)].push_back({st.int64(1), st.real(2)}); });
        std::unordered_map<int64_t, bool> interState;
        JournalBatchWriter writer(ex, db);
        sql::SqlArgs sumArgs(1);
        const auto optionalId = [](sql::Statement &st, int i) {
            return st.isNull(i) ? std::nullopt : std::optional<int64_t>(st.int64(i));
        };
        ex.forEachRow(
            "SELECT \"id\", \"date\", \"type\", \"status\", \"party_id\", \"subtotal\", \"tax_amount\", "
            "\"round_off\", \"total\", \"amount_paid\", \"account_id\", \"payment_account_id\", \"labour_cost\", "
            "\"overhead_cost\", \"notes\", \"number\", \"doc_no\" FROM \"vouchers\" ORDER BY \"date\", \"id\"",
            {}, [&](sql::Statement &st) {
                if (st.text(3) == QLatin1String("cancelled"))
                    return;
                Voucher v{};
                v.id = st.int64(0);
                const int64_t date = sql::FieldTraits<int64_t>::fromSql(st.value(1));
                v.type = st.text(2);
                v.partyId = optionalId(st, 4);
                v.subtotal = st.real(5);
                v.taxAmount = st.real(6);
                v.roundOff = st.real(7);
                v.total = st.real(8);
                v.amountPaid = st.real(9);
                v.accountId = optionalId(st, 10);
                v.paymentAccountId = optionalId(st, 11);
                v.labourCost = st.real(12);
                v.overheadCost = st.real(13);
                if (!st.isNull(14))
                    v.notes = st.text(14);
                auto paid = payments.find(v.id);
                std::vector<PaymentLine> lines;
                if (paid != payments.end()) {
                    lines = std::move(paid->second);
                    payments.erase(paid);
                }
                LineSums lineSums;
                sumArgs[0] = v.id;
                ex.forEachRow(kLineSumsSql, sumArgs, [&](sql::Statement &row) {
                    lineSums = {row.real(0), row.real(1), row.real(2), row.real(3)};
                });
                const VoucherPosting p = _voucherPosting(v, lineSums, std::move(lines), [&] {
                    if (!v.partyId)
                        return false;
                    const auto known = interState.find(*v.partyId);
                    if (known != interState.end())
                        return known->second;
                    return interState[*v.partyId] = isInterStateParty(ex, db, v.partyId);
                });
                try {
                    EntryLinks links;
                    links.voucherId = v.id;
                    writer.write(date, v.notes, postingsFor(p), links);
                } catch (const JournalEntryError &e) {
                    // The whole rebuild rolls back; name the voucher so the books can be mended.
                    const QString number = st.isNull(16) ? QString::number(st.int64(15)) : st.text(16);
                    throw JournalEntryError(QStringLiteral("Voucher %1 (%2 of %3) could not be posted: %4")
                                                .arg(number, v.type, sql::fromEpochSeconds(date).toString("dd MMM yyyy"),
                                                     QString::fromUtf8(e.what()))
                                                .toStdString());
                }
            });
        indexes.restore();
        rebuildDayTotals(ex);
        resumeDayTotals(ex);
    });
}

void ensureAccountingReady(sql::Executor &ex, AppDatabase &db)
{
    ensureUnits(ex, db);
    const bool seeded = ensureChartOfAccounts(ex, db);
    const auto counts =
        ex.selectOne("SELECT (SELECT COUNT(*) FROM \"journal_entries\"), (SELECT COUNT(*) FROM \"vouchers\")");
    const int64_t entries = std::get<int64_t>(counts->at(0));
    const int64_t vouchers = std::get<int64_t>(counts->at(1));
    if (seeded || (entries == 0 && vouchers > 0))
        rebuildLedger(ex, db);
}

QFuture<void> rebuildLedger(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { rebuildLedger(ex, db); });
}

QFuture<std::vector<PaymentLine>> voucherPaymentLinesFor(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return voucherPaymentLinesFor(ex, db, voucherId); });
}
