#pragma once

#include <cstdint>

namespace sql {

class Executor;

// For the span of one large rewrite of a file (the ledger rebuilt, the kept tables refilled): the connection's
// page cache widened to hold the pages the work goes over, instead of the small default that makes such a
// transaction spill and write the same pages again and again; the previous size is put back at the end, which
// frees the pages over it. The cache takes as much as the file, between the previous size and `capMiB`.
class WorkCache
{
public:
    static constexpr int64_t kDefaultCapMiB = 256;

    explicit WorkCache(Executor &ex, int64_t capMiB = kDefaultCapMiB);
    ~WorkCache();
    WorkCache(const WorkCache &) = delete;
    WorkCache &operator=(const WorkCache &) = delete;

private:
    Executor &m_ex;
    int64_t m_previous = 0;
};

} // namespace sql
