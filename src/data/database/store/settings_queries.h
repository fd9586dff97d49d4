#pragma once

#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AppDatabase;

// The company's settings table: text values under lower-case keys, written as insert-or-replace. Keys that
// begin with "blob_" hold bytes as Base64 and stay out of the settings map; the only one is the logo.

// The operations on the database's worker, for screens (each described with its executor form in
// settings_queries_worker.h).
[[nodiscard]] QFuture<void> saveSetting(AppDatabase &db, const QString &key, const QString &value);
[[nodiscard]] QFuture<std::optional<QString>> readSetting(AppDatabase &db, const QString &key);
[[nodiscard]] QFuture<void> saveSettings(AppDatabase &db, const QList<QPair<QString, QString>> &values);
[[nodiscard]] QFuture<int> deleteSetting(AppDatabase &db, const QString &key);
[[nodiscard]] QFuture<void> saveLogo(AppDatabase &db, const std::optional<QByteArray> &bytes);
[[nodiscard]] QFuture<std::optional<QByteArray>> readLogo(AppDatabase &db);

// The settings map, delivered to `context` now and after every write through `db` that touches the table; a failed
// read goes to `onError` when one is given.
sql::WatchHandle watchSettings(AppDatabase &db, QObject *context, std::function<void(const SettingsMap &)> onMap,
                               std::function<void(std::exception_ptr)> onError = {});
