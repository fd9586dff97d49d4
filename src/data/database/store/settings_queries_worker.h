#pragma once

#include "data/database/store/settings_queries.h"

#include "data/sql/watch_hub.h"

// The executor forms of settings_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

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
