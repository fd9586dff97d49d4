#pragma once

#include "core/platform/watch_handle.h"

#include <functional>

class AppDatabase;
class QObject;

// Tells `context`, on its thread, that the company's books changed: a commit through `db` that wrote a table of
// the books (the program's own kept tables alone do not count: a day-book search taking its index up to date
// changes no figure), or a commit to the file by another window or program, which the connection notices within
// about a second. Commits that come while `context` has still to hear of the last one are told once. Screens
// whose figures are read on demand (the reports) read them again on it.
sql::WatchHandle watchBooksChanged(AppDatabase &db, QObject *context, std::function<void()> changed);
