#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The shape of a generated company: how many vouchers, parties and items, and the random seed.
struct SyntheticBooksOptions
{
    int vouchers = 1000;
    int parties = 200;
    int items = 100;
    uint32_t seed = 7;
    // Post each voucher as the voucher forms do (slow for large books); otherwise rebuild the ledger once.
    bool postEach = false;
};

// What was written, for benchmarks that work on particular rows afterwards.
struct SyntheticBooks
{
    std::vector<int64_t> partyIds{};
    std::vector<int64_t> itemIds{};
    std::vector<int64_t> voucherIds{};
};

// Fills a company with a year of plausible books through the ordinary write paths: the default chart and
// units, parties with opening balances (local and inter-state), items, account openings, and vouchers of every
// posting type with GST lines, header-only taxes, split payments, walk-in sales, cancellations and a few
// non-posting documents; then posts them.
SyntheticBooks fillSyntheticBooks(sql::Executor &ex, AppDatabase &db, const SyntheticBooksOptions &options);

// Reads back the ids of a generated company (parties, items and vouchers, in id order).
SyntheticBooks readSyntheticBooks(sql::Executor &ex);

// Large books are generated once and kept: the file for these options lives in the bench-books folder
// ($VARNELO_BENCH_DIR, else build/bench-books), named by the generator's version and the options, and is made
// on first use (into a temporary name, renamed when complete). Never open it for writing: copy it.
QString syntheticBooksFile(const SyntheticBooksOptions &options);
// Where that file is or would be, without making it.
QString syntheticBooksPath(const SyntheticBooksOptions &options);
// Copies the kept books for these options to path (replacing a file there and its -wal/-shm) and returns their
// ids. Benchmarks that write work on such a copy.
SyntheticBooks copySyntheticBooks(const SyntheticBooksOptions &options, const QString &path);
// A commit to the file at path by another program: a plain connection without this program's rules renames the
// first party (a full stop added or taken off), so each call changes the file and moves its change counter past
// the stamp this program keeps. (Setting a column to the value it holds writes nothing and changes nothing.)
void changeFromAnotherProgram(const QString &path);
