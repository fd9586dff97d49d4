/*
 * Reads the journal lines of a half-open period and feeds them one by one to a pass that hands
 * back ledger masters, vouchers and skipped entries through callbacks. loadTallyExport gathers
 * these in memory, while writeTallyExport gives them to a writer backed by a temporary file. In
 * both, the pass is finished after the last row and before the result is used.
 */
#include "data/database/reports/tally_export_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/database/store/local_times.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"

#include <QTemporaryFile>

#include <stdexcept>

namespace tallysql {

// The order keeps the lines of an entry next to each other, which the reader needs to load the
// entry's columns once. The left joins keep lines that have no voucher or party, with nulls in
// those columns. Columns are read by position, so a change to the select list must be matched in
// forEachTallyJournalRow.
const char *const kJournalRows =
    "SELECT e.id AS entry_id, e.date AS entry_date, e.narration AS entry_narration, v.id AS voucher_id, "
    "v.type AS voucher_type, v.number AS voucher_number, v.doc_no AS voucher_doc_no, l.id AS line_id, "
    "l.account_id, l.party_id, l.debit, l.credit, l.note AS line_note, a.name AS account_name, "
    "a.type AS account_type, a.group_name AS account_group, a.system_key AS account_system_key, "
    "a.is_bank_account, p.name AS party_name, p.type AS party_type "
    "FROM journal_entries e JOIN journal_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id "
    "LEFT JOIN vouchers v ON v.id = e.voucher_id LEFT JOIN parties p ON p.id = l.party_id "
    "WHERE e.date >= ? AND e.date < ? ORDER BY e.date, e.id, l.id";

} // namespace tallysql

namespace {

// Keeps a null column apart from an empty string.
std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

std::optional<int64_t> _int(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<int64_t>(st.int64(column));
}

} // namespace

void forEachTallyJournalRow(sql::Executor &ex, const AppDatabase &, const QDateTime &start, const QDateTime &end,
                            const std::function<void(const TallyJournalRow &)> &onRow)
{
    LocalTimes times;
    // One row object serves every line, so a callback that wants to keep a row must copy it before
    // returning.
    TallyJournalRow row;
    // Marks that no entry has been read. For lines of entries 7, 7, 8 the entry columns are read
    // on the first and third rows only; the extra test for -1 makes the first row load them
    // whatever its id.
    int64_t entryId = -1;
    ex.forEachRow(tallysql::kJournalRows, {sql::toEpochSeconds(start), sql::toEpochSeconds(end)},
                  [&](sql::Statement &st) {
                      // The entry's and its voucher's columns are the same on every line of the entry.
                      if (st.int64(0) != entryId || entryId == -1) {
                          entryId = st.int64(0);
                          row.entryId = entryId;
                          row.entryDate = times.at(st.int64(1)).date();
                          row.entryNarration = _text(st, 2);
                          row.voucherId = _int(st, 3);
                          row.voucherType = _text(st, 4);
                          row.voucherNumber = _int(st, 5);
                          row.voucherDocNo = _text(st, 6);
                      }
                      row.lineId = st.int64(7);
                      row.accountId = st.int64(8);
                      row.partyId = _int(st, 9);
                      row.debit = st.real(10);
                      row.credit = st.real(11);
                      row.lineNote = _text(st, 12);
                      row.accountName = st.text(13);
                      row.accountType = st.text(14);
                      row.accountGroup = _text(st, 15);
                      row.accountSystemKey = _text(st, 16);
                      // A null flag counts as not a bank account.
                      row.isBankAccount = !st.isNull(17) && st.int64(17) != 0;
                      row.partyName = _text(st, 18);
                      row.partyType = _text(st, 19);
                      onRow(row);
                  });
}

TallyExportBundle loadTallyExport(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                  const QDateTime &end)
{
    TallyExportBundle bundle;
    bundle.start = start.date();
    // The end is exclusive in the query but kept here as given: for 1 April to 1 May at midnight
    // this is 1 May, although no entry of that day is read.
    bundle.end = end.date();
    TallyJournalPass pass({[&](const TallyLedgerMaster &m) { bundle.masters.push_back(m); },
                           [&](const TallyVoucher &v) { bundle.vouchers.push_back(v); },
                           [&](const QString &s) { bundle.skippedUnbalancedEntries.push_back(s); }});
    forEachTallyJournalRow(ex, db, start, end, [&](const TallyJournalRow &row) { pass.add(row); });
    // No further row follows to show that the last entry is complete, so the pass is told here,
    // while the bundle its callbacks append to is still in scope.
    pass.finish();
    return bundle;
}

TallyExportSummary writeTallyExport(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                    const QDateTime &end, TallyFormat format, QIODevice &out)
{
    // Declared before the writer that uses it, so it is destroyed after it; QTemporaryFile then
    // removes the file, also when an exception leaves this function.
    QTemporaryFile spool;
    if (!spool.open())
        throw std::runtime_error("Could not open a temporary file for the export: " + spool.errorString().toStdString());
    TallyExportWriter writer(format, spool);
    TallyJournalPass pass({[&](const TallyLedgerMaster &m) { writer.master(m); },
                           [&](const TallyVoucher &v) { writer.voucher(v); },
                           [&](const QString &s) { writer.skipped(s); }});
    forEachTallyJournalRow(ex, db, start, end, [&](const TallyJournalRow &row) { pass.add(row); });
    pass.finish();
    // Has to come after pass.finish(), which may still call the writer's callbacks.
    writer.finish(start.date(), end.date(), out);
    return {writer.voucherCount(), int(writer.masters().size()), writer.skippedEntries()};
}

QFuture<TallyExportBundle> loadTallyExport(AppDatabase &db, const QDateTime &start, const QDateTime &end)
{
    return db.run([&db, start, end](sql::Executor &ex) { return loadTallyExport(ex, db, start, end); });
}
