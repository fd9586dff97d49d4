/*
 * Runs a company's opening steps in sequence on one executor; the second form wraps them for the
 * database's worker.
 */
#include "data/database/company/opening_queries_worker.h"

#include "data/database/auth/user_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <QDebug>

SettingsMap openBooks(sql::Executor &ex, AppDatabase &db, const BookPreparation &prepare)
{
    SettingsMap settings = readSettingsMap(ex, db);
    // If this throws, the owner step is skipped and no settings are returned.
    prepare(ex, db);
    if (const auto promoted = restoreMissingOwner(ex, db))
        qInfo().noquote() << "Restored" << *promoted << "to owner: the company had no owner login";
    return settings;
}

QFuture<SettingsMap> openBooks(AppDatabase &db, BookPreparation prepare)
{
    // The task holds db by reference, so db must outlive it; prepare is moved in.
    return db.run([&db, prepare = std::move(prepare)](sql::Executor &ex) { return openBooks(ex, db, prepare); });
}
