#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

// The system-key map of one open company, read from the accounts table on first use and kept until an
// account change drops it. Held by the database object; guarded because tests may drop it from another thread.
struct SystemAccountCache
{
    std::mutex mutex{};
    std::optional<QHash<QString, int64_t>> map{};
};
