#pragma once

#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/store/local_times.h"
#include "data/sql/executor.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// Helpers shared by the account and party ledgers, which read journal lines the same way.

class AppDatabase;

// A journal line's reference. A sale, purchase or return is named by its title and the number its invoice
// prints ("Sale INV-104", "Purchase PUR-3", "Sales Return A/7" for a stored document number), so the ledger and
// the invoice agree; any other voucher as "Receipt #12" and the like ("Production #7" for a production run's
// labour and overheads); "Opening" for an entry without a voucher. The numbering prefixes are read once.
class LedgerReferences
{
public:
    LedgerReferences(sql::Executor &ex, const AppDatabase &db);
    QString operator()(const std::optional<QString> &voucherType, std::optional<int64_t> number,
                       const std::optional<QString> &docNo) const;

private:
    QMap<QString, QString> m_settings; // the numbering prefixes of the invoice types only
};


// The columns every ledger read selects, in this order: the entry's date and id, the line's id, debit,
// credit and note, the entry's narration and voucher, the voucher's type, number and document number, then
// the party's name (NULL where the particulars leave it out).
#define VARNELO_LEDGER_COLUMNS                                                                                   \
    "je.date, je.id, jl.id, jl.debit, jl.credit, jl.note, je.narration, je.voucher_id, v.type, v.number, v.doc_no"

// The rows after the cursor's place, in the ledger's order: a condition on (date, entry, line) for ledger reads.
#define VARNELO_LEDGER_AFTER "(je.date, je.id, jl.id) > (?, ?, ?)"

// Reads the rows of a ledger statement (VARNELO_LEDGER_COLUMNS and the party's name) into the ledger, carrying
// `closingBalance` on with each line signed by `sign`. With `limit`, one row more than asked tells whether the
// period goes on: then the extra row is dropped, `complete` is false and `next` set.
void readLedgerRows(sql::Executor &ex, const AppDatabase &db, AccountLedger &ledger, const char *sqlText,
                    const sql::SqlArgs &args, int sign, std::optional<int> limit);
// The cursor arguments of VARNELO_LEDGER_AFTER: after `after`, or before every row dated from `from` on.
sql::SqlArgs ledgerAfterArgs(const std::optional<LedgerCursor> &after, int64_t from);
