#pragma once

#include "data/database/company/opening_queries.h"

#include <functional>

// The executor forms of opening_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Seeds and repairs a company's books when its window opens (ensureAccountingReady unless a test swaps it).
using BookPreparation = std::function<void(sql::Executor &, AppDatabase &)>;

// What a window does first with its company's file, in order on the worker: reads the settings (the remembered
// sign-in and the last backup come from this one-off map), prepares the books, then makes the oldest login an
// owner when the books have none. Returns the settings as read before the preparation.
SettingsMap openBooks(sql::Executor &ex, AppDatabase &db, const BookPreparation &prepare);
[[nodiscard]] QFuture<SettingsMap> openBooks(AppDatabase &db, BookPreparation prepare);
