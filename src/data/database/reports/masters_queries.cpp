/*
 * Reads the parties, their balances, the items, the active units and the stock summary one after
 * another through a single executor, either directly or as one job run through the database
 * object.
 */
#include "data/database/reports/masters_queries_worker.h"

#include "data/database/items/stock_queries_worker.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"

PartyBalancesQuery bookPartyBalances()
{
    return [](sql::Executor &ex, const AppDatabase &db) { return partyBalances(ex, db); };
}

MastersData gatherMasters(sql::Executor &ex, const AppDatabase &db, const PartyBalancesQuery &balances)
{
    MastersData data;
    data.parties = db.parties().select(ex);
    // Calling an empty std::function throws, so without one the balances map stays empty.
    if (balances)
        data.balances = balances(ex, db);
    data.items = db.items().select(ex);
    data.units = activeUnits(ex, db);
    data.stock = stockSummary(ex, db);
    return data;
}

QFuture<MastersData> gatherMasters(AppDatabase &db, PartyBalancesQuery balances)
{
    return db.run([&db, balances = std::move(balances)](sql::Executor &ex) { return gatherMasters(ex, db, balances); });
}
