#pragma once

#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
namespace sql {
class Executor;
}

// The company's settings table: text values under lower-case keys, written as insert-or-replace. Keys that
// begin with "blob_" hold bytes as Base64 and stay out of the settings map; the only one is the logo.

void saveSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value);
std::optional<QString> readSetting(sql::Executor &ex, const AppDatabase &db, const QString &key);
// Writes every key and value in order, in one transaction: all of them or none.
void saveSettings(sql::Executor &ex, const AppDatabase &db, const QList<QPair<QString, QString>> &values);
int deleteSetting(sql::Executor &ex, const AppDatabase &db, const QString &key);
// Every text setting, without the "blob_" keys.
SettingsMap readSettingsMap(sql::Executor &ex, const AppDatabase &db);
void saveLogo(sql::Executor &ex, const AppDatabase &db, const std::optional<QByteArray> &bytes);
// The logo bytes; none when missing, empty or not Base64.
std::optional<QByteArray> readLogo(sql::Executor &ex, const AppDatabase &db);

// The same operations run on the database's worker, for screens.
[[nodiscard]] QFuture<void> saveSetting(AppDatabase &db, const QString &key, const QString &value);
[[nodiscard]] QFuture<std::optional<QString>> readSetting(AppDatabase &db, const QString &key);
[[nodiscard]] QFuture<void> saveSettings(AppDatabase &db, const QList<QPair<QString, QString>> &values);
[[nodiscard]] QFuture<int> deleteSetting(AppDatabase &db, const QString &key);
[[nodiscard]] QFuture<void> saveLogo(AppDatabase &db, const std::optional<QByteArray> &bytes);
[[nodiscard]] QFuture<std::optional<QByteArray>> readLogo(AppDatabase &db);

// The settings map, delivered to `context` now and after every write through `db` that touches the table.
sql::WatchHandle watchSettings(AppDatabase &db, QObject *context, std::function<void(const SettingsMap &)> onMap);
