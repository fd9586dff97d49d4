/*
 * Each QFuture overload passes db.run a lambda that calls the executor overload of the same name,
 * so both forms share one query.
 */
#include "data/database/parties/picker_queries_worker.h"

#include "data/database/store/app_database.h"

std::vector<Item> pickerItems(sql::Executor &ex, const AppDatabase &db)
{
    return db.items().select(ex, "ORDER BY \"name\" COLLATE BINARY, \"id\"");
}

std::vector<Party> pickerParties(sql::Executor &ex, const AppDatabase &db)
{
    return db.parties().select(ex, "ORDER BY \"name\" COLLATE BINARY, \"id\"");
}

QFuture<std::vector<Item>> pickerItems(AppDatabase &db)
{
    // The lambda holds db by reference, so db has to outlive the queued work.
    return db.run([&db](sql::Executor &ex) { return pickerItems(ex, db); });
}

QFuture<std::vector<Party>> pickerParties(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return pickerParties(ex, db); });
}
