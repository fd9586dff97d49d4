#pragma once

#include "data/sql/database.h"

#include <memory>
#include <string>
#include <vector>

class PartiesTable;
class AppSettingsTable;

// The company database object: one per open company file. It owns the table descriptions, knows the
// schema version and gives the connection its opening steps (create, upgrade, before open). Each area's
// queries and writes live in their own <area>_queries files as functions over the worker-side executor.
class AppDatabase : public sql::Database
{
public:
    static constexpr int kSchemaVersion = 21;

    explicit AppDatabase(std::unique_ptr<sql::Connection> connection);
    // Builds an object over a new connection to a file; the file is not touched until the first statement.
    static std::unique_ptr<AppDatabase> open(const QString &path);
    ~AppDatabase() override;

    int schemaVersion() const { return kSchemaVersion; }

    const PartiesTable &parties() const;
    const AppSettingsTable &appSettings() const;

    // Every table description, in table order (the order in which a new file's tables are created).
    std::vector<const sql::TableInfo *> allSchemaEntities() const;
    // The delete rules of the keys with ON DELETE CASCADE or SET NULL, as the watchers follow them.
    std::vector<sql::PropagationRule> propagationRules() const;

    sql::OpeningStrategy migration() const;

    static bool _tableExists(sql::Executor &ex, const std::string &name);
    static bool _columnExists(sql::Executor &ex, const std::string &table, const std::string &column);

private:
    void onCreate(sql::Executor &ex) const;
    void onUpgrade(sql::Executor &ex, int from, int to) const;
    void beforeOpen(sql::Executor &ex, const sql::OpeningDetails &details) const;

    struct Tables;
    std::unique_ptr<Tables> m_tables;
};
