#include "data/database/store/books_changes.h"

#include "data/database/store/app_database.h"

sql::WatchHandle watchBooksChanged(AppDatabase &db, QObject *context, std::function<void()> changed)
{
    // The kept tables (running totals, the day-book search index) are all named "aux_…"; every write of the
    // books that changes them changes a table of the books in the same transaction.
    return db.watchHub().listen(
        context, [](const std::string &table) { return table.rfind("aux_", 0) != 0; }, std::move(changed));
}
