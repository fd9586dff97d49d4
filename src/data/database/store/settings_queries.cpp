/*
 * Reads and writes the company's key and value settings, with the logo kept in the same table as
 * Base64 text. The overloads taking an executor do the work on the calling thread; those taking
 * only the database pass the same call to db.run() and return a future. watchSettings() re-reads
 * the whole map through readSettingsMap().
 */
#include "data/database/store/settings_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/tables/app_settings_table.h"

namespace {

const QString _blobPrefix = QStringLiteral("blob_");
// Must begin with the prefix above, or the logo's text would turn up in the settings map.
const QString _logoKey = QStringLiteral("blob_logo");

} // namespace

void saveSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value)
{
    db.appSettings().upsert(ex, AppSettingsChanges::insert(key, value));
}

void saveSettings(sql::Executor &ex, const AppDatabase &db, const QList<QPair<QString, QString>> &values)
{
    // Pairs are written in list order, so when a key appears twice the later value stays.
    sql::transaction(ex, [&] {
        for (const auto &[key, value] : values)
            saveSetting(ex, db, key, value);
    });
}

std::optional<QString> readSetting(sql::Executor &ex, const AppDatabase &db, const QString &key)
{
    const auto rows = db.appSettings().select(ex, "WHERE \"key\" = ?", {key});
    // A missing key gives no value, while a stored empty text comes back as an empty string.
    if (rows.empty())
        return std::nullopt;
    return rows.front().value;
}

int deleteSetting(sql::Executor &ex, const AppDatabase &db, const QString &key)
{
    return db.appSettings().deleteWhere(ex, "\"key\" = ?", {key});
}

SettingsMap readSettingsMap(sql::Executor &ex, const AppDatabase &db)
{
    SettingsMap map;
    for (const AppSetting &row : db.appSettings().select(ex)) {
        // The comparison is case-sensitive: a key starting with "Blob_" would stay in the map.
        if (!row.key.startsWith(_blobPrefix))
            map.insert(row.key, row.value);
    }
    return map;
}

void saveLogo(sql::Executor &ex, const AppDatabase &db, const std::optional<QByteArray> &bytes)
{
    // No value removes the row. An empty array is stored as empty text, which readLogo() also
    // reports as no logo.
    if (bytes)
        saveSetting(ex, db, _logoKey, QString::fromLatin1(bytes->toBase64()));
    else
        deleteSetting(ex, db, _logoKey);
}

std::optional<QByteArray> readLogo(sql::Executor &ex, const AppDatabase &db)
{
    const auto text = readSetting(ex, db, _logoKey);
    if (!text || text->isEmpty())
        return std::nullopt;
    // Without the abort flag Qt skips invalid characters and returns whatever bytes remain, so
    // damaged text would pass for a logo.
    const auto decoded =
        QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

QFuture<void> saveSetting(AppDatabase &db, const QString &key, const QString &value)
{
    // The key and value are copied into the task, but the database is captured by reference, so it
    // must outlive the task. The same holds for the forms below.
    return db.run([&db, key, value](sql::Executor &ex) { saveSetting(ex, db, key, value); });
}

QFuture<void> saveSettings(AppDatabase &db, const QList<QPair<QString, QString>> &values)
{
    return db.run([&db, values](sql::Executor &ex) { saveSettings(ex, db, values); });
}

QFuture<std::optional<QString>> readSetting(AppDatabase &db, const QString &key)
{
    return db.run([&db, key](sql::Executor &ex) { return readSetting(ex, db, key); });
}

QFuture<int> deleteSetting(AppDatabase &db, const QString &key)
{
    return db.run([&db, key](sql::Executor &ex) { return deleteSetting(ex, db, key); });
}

QFuture<void> saveLogo(AppDatabase &db, const std::optional<QByteArray> &bytes)
{
    return db.run([&db, bytes](sql::Executor &ex) { saveLogo(ex, db, bytes); });
}

QFuture<std::optional<QByteArray>> readLogo(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return readLogo(ex, db); });
}

sql::WatchHandle watchSettings(AppDatabase &db, QObject *context, std::function<void(const SettingsMap &)> onMap,
                               std::function<void(std::exception_ptr)> onError)
{
    // Saving the logo touches the same table, so it can cause a re-read that yields an unchanged
    // map.
    return db.watch<SettingsMap>(
        context, [&db](sql::Executor &ex) { return readSettingsMap(ex, db); }, std::move(onMap), std::move(onError));
}
