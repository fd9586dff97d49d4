#include "data/database/unit_queries.h"

#include "core/inventory/default_units.h"
#include "data/database/app_database.h"
#include "data/tables/units_table.h"

void ensureUnits(sql::Executor &ex, const AppDatabase &db)
{
    // One transaction, so a failure part-way cannot leave a short list that later openings would keep.
    sql::transaction(ex, [&] {
        if (std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"units\"")) > 0)
            return;
        int64_t position = 0;
        for (const SeedUnit &seed : defaultUnits()) {
            UnitsCompanion c = UnitsCompanion::insert(QString::fromLatin1(seed.code), QString::fromLatin1(seed.name));
            c.uqc = QString::fromLatin1(seed.uqc);
            c.sortOrder = position++;
            db.units().insert(ex, c);
        }
    });
}
