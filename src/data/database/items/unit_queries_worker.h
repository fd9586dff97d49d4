#pragma once

#include "data/database/items/unit_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/units_table.h"

// The executor forms of unit_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Seeds the 27 default units when the company has no unit at all.
void ensureUnits(sql::Executor &ex, const AppDatabase &db);

// Units by sort order, then code; with activeOnly only those switched on.
std::vector<Unit> unitsInOrder(sql::Executor &ex, const AppDatabase &db, bool activeOnly = false);
std::vector<Unit> activeUnits(sql::Executor &ex, const AppDatabase &db);
// Inserts the change set (returning the new id), or with an id sets its present values on that row and gives
// the id back (a missing row is not reported). Throws sql::SqlError when another unit has the code and
// sql::InvalidDataError when the code or the name is empty or too long.
int64_t upsertUnit(sql::Executor &ex, const AppDatabase &db, const UnitsChanges &changes,
                   std::optional<int64_t> id = std::nullopt);
// Deletes a unit that no item counts in (its code compared in any letter case with every item's unit; second
// units and voucher lines are not looked at). Gives the sentence that refuses it, or none once deleted.
std::optional<QString> deleteUnit(sql::Executor &ex, const AppDatabase &db, int64_t id);
// Every unit's code, upper-cased, to its UQC; switched-off units included.
QHash<QString, QString> uqcByUnitCode(sql::Executor &ex, const AppDatabase &db);
