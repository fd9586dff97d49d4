#pragma once

#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace testsupport {

// A party of `type` ("customer" or "supplier") written straight through the store, in `stateCode` when one is
// given; its id.
inline int64_t insertParty(sql::Executor &ex, AppDatabase &db, const QString &name, const QString &type,
                           const std::optional<QString> &stateCode = std::nullopt)
{
    PartiesChanges party = PartiesChanges::insert(name);
    party.type = type;
    if (stateCode)
        party.stateCode = stateCode;
    return db.parties().insert(ex, party);
}

// An item sold at `salePrice` with `gstRate` per cent, written straight through the store; its id.
inline int64_t insertItem(sql::Executor &ex, AppDatabase &db, const QString &name, double salePrice, double gstRate)
{
    ItemsChanges item = ItemsChanges::insert(name);
    item.salePrice = salePrice;
    item.gstRate = gstRate;
    return db.items().insert(ex, item);
}

} // namespace testsupport
