/*
 * Keeps the invoice numbering series as one JSON list in a single setting, and hands out numbers
 * from it. Reads decode the setting leniently, while adding, changing or deleting a series goes
 * through a stricter load that refuses text it cannot make sense of. A change edits the decoded
 * list in memory and then writes the whole list back. The list is read again for each operation,
 * so nothing is cached between calls. The QFuture forms and the watch run the executor forms on
 * the database's worker.
 */
#include "data/database/vouchers/series_queries_worker.h"

#include "core/platform/clock.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <QByteArray>
#include <QDateTime>

namespace {

const QString _seriesKey = QStringLiteral("invoice_series_json");

// Reading gives no series both for an empty list and for text that is not a list of series; only the second
// must stop a change.
bool _isEmptyList(const QString &trimmed)
{
    // Both iterators must come from the same buffer, so the bytes are held in a variable. The last
    // argument turns parse exceptions off, and bad text comes back as a discarded value instead.
    const QByteArray utf8 = trimmed.toUtf8();
    const auto parsed = nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    return !parsed.is_discarded() && parsed.is_array() && parsed.empty();
}

// The stored list for a change: refused when text is stored that does not read as a list of series.
std::vector<InvoiceSeries> _loadForChange(sql::Executor &ex, const AppDatabase &db)
{
    const std::optional<QString> text = readSetting(ex, db, _seriesKey);
    std::vector<InvoiceSeries> list = decodeInvoiceSeries(text);
    // An empty result is ambiguous, so the text itself is looked at. A missing setting, blank text
    // and \"[]\" all pass as no series; \"abc\" or \"{}\" that decodes to nothing throws before
    // any caller can write over it.
    if (list.empty() && text) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty() && !_isEmptyList(trimmed))
            throw InvoiceSeriesUnreadableError();
    }
    return list;
}

// The clock's value is in milliseconds, so the result ends in three zeros: 1700000000123 ms
// becomes 1700000000123000.
std::int64_t _micros(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

} // namespace

InvoiceSeriesUnreadableError::InvoiceSeriesUnreadableError()
    : std::runtime_error("The saved numbering series cannot be read, so they were left unchanged.")
{
}

std::vector<InvoiceSeries> loadInvoiceSeries(sql::Executor &ex, const AppDatabase &db)
{
    return decodeInvoiceSeries(readSetting(ex, db, _seriesKey));
}

std::optional<InvoiceSeries> invoiceSeriesById(sql::Executor &ex, const AppDatabase &db, const QString &id)
{
    // The scan stops at the first match, so if two series share an id, the earlier one in the list
    // is given.
    for (const InvoiceSeries &series : loadInvoiceSeries(ex, db)) {
        if (series.id == id)
            return series;
    }
    return std::nullopt;
}

std::optional<std::int64_t> allocateInvoiceSeriesNumber(sql::Executor &ex, const AppDatabase &db, const QString &id)
{
    // An unreadable list holds no series to number from: the voucher takes its type's own counter, and the
    // damaged text is left for the series screen to refuse, instead of stopping every save.
    std::vector<InvoiceSeries> list = loadInvoiceSeries(ex, db);
    // The counter is advanced in the local list only. Without the save below, the next call would
    // load the old counter and give the same number again.
    const std::optional<std::int64_t> number = allocateSeriesNumber(list, id);
    if (number)
        _saveInvoiceSeries(ex, db, list);
    return number;
}

QString upsertInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const Clock &clock,
                            const std::optional<QString> &id, const QString &name, std::int64_t nextNumber,
                            const QString &prefix, const QString &voucherType)
{
    std::vector<InvoiceSeries> list = _loadForChange(ex, db);
    // The list is edited in place and the id comes back, which is how a caller learns the id of a
    // newly added series.
    const QString written = upsertSeries(list, id, name, nextNumber, prefix, voucherType, _micros(clock.now()));
    _saveInvoiceSeries(ex, db, list);
    return written;
}

void deleteInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const QString &id)
{
    std::vector<InvoiceSeries> list = _loadForChange(ex, db);
    // The list is written back even when no series had the id, so deleting an unknown id is no
    // error.
    removeSeries(list, id);
    _saveInvoiceSeries(ex, db, list);
}

void _saveInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const std::vector<InvoiceSeries> &list)
{
    saveSetting(ex, db, _seriesKey, encodeInvoiceSeries(list));
}

QFuture<std::vector<InvoiceSeries>> loadInvoiceSeries(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return loadInvoiceSeries(ex, db); });
}

QFuture<std::optional<InvoiceSeries>> invoiceSeriesById(AppDatabase &db, const QString &id)
{
    return db.run([&db, id](sql::Executor &ex) { return invoiceSeriesById(ex, db, id); });
}

QFuture<std::optional<std::int64_t>> allocateInvoiceSeriesNumber(AppDatabase &db, const QString &id)
{
    return db.run([&db, id](sql::Executor &ex) { return allocateInvoiceSeriesNumber(ex, db, id); });
}

QFuture<QString> upsertInvoiceSeries(AppDatabase &db, const Clock &clock, const std::optional<QString> &id,
                                     const QString &name, std::int64_t nextNumber, const QString &prefix,
                                     const QString &voucherType)
{
    // The time is taken while the caller is still in this call, and CallTimeClock replays it on
    // the worker. The job therefore never touches the caller's clock, and waiting in the queue
    // does not shift the id.
    return db.run([&db, now = clock.now(), id, name, nextNumber, prefix, voucherType](sql::Executor &ex) {
        return upsertInvoiceSeries(ex, db, CallTimeClock(now), id, name, nextNumber, prefix, voucherType);
    });
}

QFuture<void> deleteInvoiceSeries(AppDatabase &db, const QString &id)
{
    return db.run([&db, id](sql::Executor &ex) { deleteInvoiceSeries(ex, db, id); });
}

sql::WatchHandle watchInvoiceSeries(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<InvoiceSeries> &)> onList,
                                    std::function<void(std::exception_ptr)> onError)
{
    // The reader is the lenient load, so a setting that turns unreadable arrives as an empty list
    // and not through onError.
    return db.watch<std::vector<InvoiceSeries>>(
        context, [&db](sql::Executor &ex) { return loadInvoiceSeries(ex, db); }, std::move(onList), std::move(onError));
}
