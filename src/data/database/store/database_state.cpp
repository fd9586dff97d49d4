/*
 * Asks the database object's connection whether it has been closed.
 */
#include "data/database/store/database_state.h"

#include "data/database/store/app_database.h"

bool isDatabaseClosed(AppDatabase &db)
{
    return db.connection().isClosed();
}
