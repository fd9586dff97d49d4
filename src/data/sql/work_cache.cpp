#include "data/sql/work_cache.h"

#include "data/sql/executor.h"

#include <algorithm>
#include <string>

namespace sql {

namespace {

int64_t _pragma(Executor &ex, const char *name)
{
    return std::get<int64_t>(ex.scalar(std::string("PRAGMA ") + name));
}

} // namespace

WorkCache::WorkCache(Executor &ex, int64_t capMiB) : m_ex(ex), m_previous(_pragma(ex, "cache_size"))
{
    // A negative size is in KiB, a positive one in pages.
    const int64_t pageKiB = std::max<int64_t>(1, _pragma(ex, "page_size") / 1024);
    const int64_t previousKiB = m_previous < 0 ? -m_previous : m_previous * pageKiB;
    const int64_t fileKiB = _pragma(ex, "page_count") * pageKiB;
    const int64_t wanted = std::max(previousKiB, std::min(fileKiB, capMiB * 1024));
    m_ex.execute("PRAGMA cache_size = " + std::to_string(-wanted));
}

WorkCache::~WorkCache()
{
    try {
        m_ex.execute("PRAGMA cache_size = " + std::to_string(m_previous));
    } catch (...) {
        // A connection that fails here has failed already; the size goes with it.
    }
}

} // namespace sql
