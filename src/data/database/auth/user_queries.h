#pragma once

#include "core/auth/records.h"
#include "core/platform/watch_handle.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

// The company's logins. User IDs are stored normalised (trimmed, lower-case) and every look-up
// normalises the typed text the same way.

// The list of all users, delivered to `context` now and after every write through `db` to the table.
sql::WatchHandle watchUsers(AppDatabase &db, QObject *context,
                            std::function<void(const std::vector<AppUser> &)> onUsers,
                            std::function<void(std::exception_ptr)> onError = {});
