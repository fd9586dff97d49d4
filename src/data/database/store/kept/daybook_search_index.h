#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sql {
class Executor;
}

struct KeptSet;

// A full-text index of what the day book's search compares: for every voucher, the lower-cased join of its
// notes, document number, number and party name (fold_lower, as the search folds them), in
// `aux_daybook_search`, an FTS5 table of this program's own with the trigram tokenizer, so a substring of three
// characters or more is found without reading every voucher. The search still applies its own test to the rows
// the index gives, so the index only narrows, never widens, what it finds.
//
// A set of the kept figures (kept_tables.h). SQLite lets no trigger write a full-text table while trusted_schema
// is off, so the connection's triggers note every voucher whose text changes (written, edited, deleted, its party
// renamed) in the writing statement, in `aux_daybook_search_queue`, and the noted vouchers are taken into the
// index later. Until then a search reads them plainly beside the index. The stamp is the vouchers' count and
// highest id. Needs fold_lower on the connection (sql::registerTextFunctions).

// The set's declaration (kept_tables.h).
const KeptSet &daybookSearchSet();
// Whether this connection keeps the index, so that the index and its queue together answer for every voucher.
bool daybookSearchIndexKept(sql::Executor &ex);
// Takes the noted vouchers into the index in one write transaction, without waiting for another window's lock:
// false when that lock is held (the vouchers stay noted) or the connection does not keep the index.
bool catchUpDaybookSearchIndex(sql::Executor &ex);

// The FTS5 query that finds `folded` (already folded) as a substring, or none when the text is too short for
// trigrams (under three characters).
std::optional<QString> daybookSearchMatch(const QString &folded);

// A voucher whose text in the index differs from its own (a voucher still noted in the queue is not compared), or
// an index row whose voucher is gone.
struct DaybookSearchMismatch
{
    int64_t voucherId = 0;
    QString indexed;  // empty when the index has no row for it
    QString vouchers; // empty when the voucher is gone
};
// Every such voucher, in id order; empty when the index agrees with the vouchers. Reads every voucher.
std::vector<DaybookSearchMismatch> compareDaybookSearchIndex(sql::Executor &ex);
