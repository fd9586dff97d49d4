#pragma once

#include <functional>

namespace sql {

class Executor;

// How many parts a long read may be split into on this machine: one per core, at most eight (1 on a single core).
int parallelReadParts();

// Reads one company file on several connections at once, for a long read whose parts are independent (the
// vouchers of a year split into date ranges). Calls part(i, executor) for every i in [0, parts): part 0 on ex
// itself, the others at the same time on threads of their own, each with a read-only connection of its own to
// ex's file. ex holds the file's read lock throughout, so no connection can commit in between and every part
// reads exactly the books ex reads.
//
// Returns false, with nothing of the parts to be kept, where that cannot be done: fewer than two parts, ex inside
// a transaction (its changes are not in the file yet), a database in memory or in a temporary file, a file in
// write-ahead-log mode (a later reader could see a later commit), a part that could not open or lock the file at
// once (another program is committing), or no thread to be had. The caller then reads on ex alone. Anything else
// a part throws is thrown here once every part has ended.
bool readInParallel(Executor &ex, int parts, const std::function<void(int part, Executor &)> &read);

} // namespace sql
