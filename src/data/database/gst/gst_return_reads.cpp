#include "data/database/gst/gst_return_reads.h"

#include "core/accounting/paise.h"
#include "core/gst/gst_engine.h"
#include "data/sql/executor.h"

#include <atomic>

namespace gst_returns {

namespace {

constexpr const char *kVoucherCountSql = "SELECT COUNT(*) FROM vouchers WHERE type = ? AND date >= ? AND date < ?";

// A window of at least two parts' worth of vouchers is read in date ranges at once (a month of a large trader's
// books stays one read; a year of theirs is read in parts). Zero parts: as many as the machine reads at once.
std::atomic<size_t> g_vouchersPerPart{25000};
std::atomic<int> g_mostParts{0};

constexpr const char *kVoucherDatesSql =
    "SELECT date FROM vouchers WHERE type = ? AND date >= ? AND date < ? ORDER BY date";

} // namespace

std::optional<QString> columnText(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

size_t voucherCount(sql::Executor &ex, const QString &type, const QDateTime &from, const QDateTime &to)
{
    size_t count = 0;
    ex.forEachRow(kVoucherCountSql, {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                  [&](sql::Statement &st) { count = size_t(std::max<int64_t>(0, st.int64(0))); });
    return count;
}

std::vector<int64_t> partBounds(sql::Executor &ex, const QString &type, int64_t first, int64_t end, size_t count)
{
    const int most = g_mostParts > 0 ? g_mostParts.load() : sql::parallelReadParts();
    const size_t wanted = std::min(size_t(most), count / std::max<size_t>(1, g_vouchersPerPart));
    if (wanted >= 2) {
        // One walk of the type and date index up to the last bound: the date of the (k * count / wanted)-th voucher
        // begins range k.
        std::vector<int64_t> bounds{first};
        size_t row = 0, k = 1;
        ex.forEachRowWhile(kVoucherDatesSql, {type, first, end}, [&](sql::Statement &st) {
            if (row++ == k * count / wanted) {
                if (st.int64(0) > bounds.back())
                    bounds.push_back(st.int64(0));
                ++k;
            }
            return k < wanted;
        });
        bounds.push_back(end);
        return bounds;
    }
    return {};
}

void addRateLine(std::vector<RateSums> &rates, size_t first, double rate, int64_t taxable, int64_t cgst, int64_t sgst,
                 int64_t igst)
{
    auto found = std::find_if(rates.begin() + std::ptrdiff_t(first), rates.end(),
                              [rate](const RateSums &r) { return r.rate == rate; });
    if (found == rates.end())
        found = rates.insert(rates.end(), RateSums{rate});
    found->taxable += taxable;
    found->cgst += cgst;
    found->sgst += sgst;
    found->igst += igst;
}

std::optional<QString> settingOf(const SettingsMap &settings, const char *key)
{
    const QString k = QString::fromLatin1(key);
    return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
}

RateSums headerOnlySums(double subtotal, double tax, bool interState)
{
    const GstTaxSplit split = splitHeaderTax(tax, interState ? SupplyType::interState : SupplyType::intraState);
    return {savedGstRate(subtotal, tax), toPaise(subtotal), toPaise(split.cgst), toPaise(split.sgst),
            toPaise(split.igst)};
}

void setReadParts(size_t vouchersPerPart, int mostParts)
{
    g_vouchersPerPart = vouchersPerPart;
    g_mostParts = mostParts;
}

} // namespace gst_returns
