#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace sql {
class Executor;
}

// A full-text index of what the day book's search compares: for every voucher, the lower-cased join of its
// notes, document number, number and party name (fold_lower, as the search folds them), in
// `aux_daybook_search`, an FTS5 table of this program's own with the trigram tokenizer, so a substring of three
// characters or more is found without reading every voucher. The search still applies its own test to the rows
// the index gives, so the index only narrows, never widens, what it finds.
//
// Kept like the day totals (day_totals.h): TEMP triggers of the connection note every voucher whose text
// changes (written, edited, deleted, its party renamed) in the writing statement, in `aux_daybook_search_queue`
// (no trigger may write a full-text table while trusted_schema is off), and the index takes the noted vouchers
// in before a search reads it. A stamp (the vouchers' count and highest id) catches a file written without the
// triggers, which the opening rebuilds. Needs fold_lower on the connection (sql::registerTextFunctions).

// Creates the index on a new file, inside its creation.
void createDaybookSearchIndex(sql::Executor &ex);
// Creates or rebuilds the index when missing or stale (one transaction; `progress` hears 0 and 100 then) and
// installs the connection's triggers. Throws sql::DatabaseBusy when a rebuild is due and another connection holds
// the write lock.
void ensureDaybookSearchIndex(sql::Executor &ex, const std::function<void(int percent)> &progress = {});
// Recomputes the index from the vouchers and stamps it, in one transaction.
void rebuildDaybookSearchIndex(sql::Executor &ex);
// Whether the index is there and its stamp matches the vouchers.
bool daybookSearchIndexCurrent(sql::Executor &ex);
// Whether this connection keeps the index (ensureDaybookSearchIndex succeeded on it).
bool daybookSearchIndexKept(sql::Executor &ex);
// Takes the noted vouchers into the index (one write transaction, nothing when none are noted). False when the
// index cannot be read now (not kept on this connection, or another window holds the write lock).
bool catchUpDaybookSearchIndex(sql::Executor &ex);

// The FTS5 query that finds `folded` (already folded) as a substring, or none when the text is too short for
// trigrams (under three characters), when the search must read every voucher.
std::optional<QString> daybookSearchMatch(const QString &folded);
