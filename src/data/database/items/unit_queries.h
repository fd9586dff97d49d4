#pragma once

#include "core/items/records.h"
#include "core/platform/watch_handle.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

// The company's units of measure. Items and voucher lines name a unit by its code as text, with no key to
// this table, so renaming or deleting a unit changes no item and no line.

// Whether a failed save was refused because another unit already has the code.
bool isDuplicateUnitCode(std::exception_ptr error);

// The operations on the database's worker, for screens (each described with its executor form in
// unit_queries_worker.h).
[[nodiscard]] QFuture<std::vector<Unit>> activeUnits(AppDatabase &db);
[[nodiscard]] QFuture<int64_t> upsertUnit(AppDatabase &db, const UnitsChanges &changes,
                                          std::optional<int64_t> id = std::nullopt);
[[nodiscard]] QFuture<std::optional<QString>> deleteUnit(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<QHash<QString, QString>> uqcByUnitCode(AppDatabase &db);

// The units in order, delivered to `context` now and after every write through `db` to the table.
sql::WatchHandle watchUnits(AppDatabase &db, QObject *context, bool activeOnly,
                            std::function<void(const std::vector<Unit> &)> onUnits,
                            std::function<void(std::exception_ptr)> onError = {});
