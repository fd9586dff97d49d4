#include "data/sql/text_functions.h"

#include "data/sql/executor.h"
#include "data/sql/sql_value.h"

#include <QString>

#include <sqlite3.h>

namespace sql {

namespace {

void _foldLower(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray lowered = QString::fromUtf8(text, bytes).toLower().toUtf8();
    sqlite3_result_text(context, lowered.constData(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerTextFunctions(Executor &ex)
{
    const int rc = sqlite3_create_function_v2(ex.handle(), "fold_lower", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              _foldLower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError(rc, sqlite3_errstr(rc));
}

} // namespace sql
