/*
 * Reads and writes the units table, from the first seeding to the guarded delete. The functions
 * taking an executor do the SQL, and those returning a future pass the same call to db.run, so
 * both forms give the same result. The watch reads through unitsInOrder too, which keeps a
 * screen's list in the order the direct readers get. Codes are matched in upper case when deleting
 * and when looking up a UQC.
 */
#include "data/database/items/unit_queries_worker.h"

#include "core/inventory/default_units.h"
#include "data/database/store/app_database.h"
#include "data/tables/units_table.h"

#include <sqlite3.h>

void ensureUnits(sql::Executor &ex, const AppDatabase &db)
{
    // One transaction, so a failure part-way cannot leave a short list that later openings would keep.
    sql::transaction(ex, [&] {
        // Even a single unit, active or not, stops the seeding, so a list the user has cut down is
        // not refilled.
        if (std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"units\"")) > 0)
            return;
        int64_t position = 0;
        for (const SeedUnit &seed : defaultUnits()) {
            UnitsChanges c = UnitsChanges::insert(QString::fromLatin1(seed.code), QString::fromLatin1(seed.name));
            c.uqc = QString::fromLatin1(seed.uqc);
            // Numbers the seeds from 0 in the order of defaultUnits(), which unitsInOrder then
            // sorts by.
            c.sortOrder = position++;
            db.units().insert(ex, c);
        }
    });
}

std::vector<Unit> unitsInOrder(sql::Executor &ex, const AppDatabase &db, bool activeOnly)
{
    return db.units().select(ex, activeOnly ? "WHERE \"active\" = 1 ORDER BY \"sort_order\", \"code\""
                                            : "ORDER BY \"sort_order\", \"code\"");
}

std::vector<Unit> activeUnits(sql::Executor &ex, const AppDatabase &db)
{
    return unitsInOrder(ex, db, true);
}

int64_t upsertUnit(sql::Executor &ex, const AppDatabase &db, const UnitsChanges &changes, std::optional<int64_t> id)
{
    if (!id)
        return db.units().insert(ex, changes);
    db.units().updateById(ex, changes, *id);
    return *id;
}

std::optional<QString> deleteUnit(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    // The lookup, the count and the delete share one transaction, so the count still holds when
    // the row goes.
    return sql::transaction(ex, [&]() -> std::optional<QString> {
        const auto unit = db.units().byId(ex, id);
        if (!unit)
            return QStringLiteral("Unit not found");
        // Compared after upper-casing both sides in full Unicode, over the distinct units the items name.
        const QString code = unit->code.toUpper();
        int64_t used = 0;
        // Spellings add up: for the unit "KG", 3 items in "Kg" and 2 in "kg" give 5 and refuse the
        // delete.
        for (const sql::Row &row : ex.select("SELECT \"unit\", COUNT(*) AS n FROM \"items\" GROUP BY \"unit\"")) {
            if (row.textValue("unit").toUpper() == code)
                used += row.intValue("n");
        }
        if (used > 0)
            return unit->code + QStringLiteral(" is used by ") + QString::number(used) +
                   QStringLiteral(" item(s). Switch it off instead so those bills still read correctly.");
        db.units().deleteWhere(ex, "\"id\" = ?", {id});
        return std::nullopt;
    });
}

QHash<QString, QString> uqcByUnitCode(sql::Executor &ex, const AppDatabase &db)
{
    // Codes that differ only in letter case share one key, and the row read last gives its UQC.
    QHash<QString, QString> map;
    for (const Unit &unit : db.units().select(ex))
        map.insert(unit.code.toUpper(), unit.uqc);
    return map;
}

// Rethrows to recover the exception's type, so the pointer must hold an exception. Other SQL
// errors and other exception types give false.
bool isDuplicateUnitCode(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const sql::SqlError &e) {
        return e.code() == SQLITE_CONSTRAINT_UNIQUE;
    } catch (...) {
        return false;
    }
}

QFuture<std::vector<Unit>> activeUnits(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return activeUnits(ex, db); });
}

QFuture<int64_t> upsertUnit(AppDatabase &db, const UnitsChanges &changes, std::optional<int64_t> id)
{
    // The change set and id are captured by value because the work may run after the caller's
    // arguments are gone; db is captured by reference and must outlive it.
    return db.run([&db, changes, id](sql::Executor &ex) { return upsertUnit(ex, db, changes, id); });
}

QFuture<std::optional<QString>> deleteUnit(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { return deleteUnit(ex, db, id); });
}

QFuture<QHash<QString, QString>> uqcByUnitCode(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return uqcByUnitCode(ex, db); });
}

sql::WatchHandle watchUnits(AppDatabase &db, QObject *context, bool activeOnly,
                            std::function<void(const std::vector<Unit> &)> onUnits,
                            std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<std::vector<Unit>>(
        context, [source, activeOnly](sql::Executor &ex) { return unitsInOrder(ex, *source, activeOnly); },
        std::move(onUnits), std::move(onError));
}
