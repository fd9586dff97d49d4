#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// A unit of measure. Items and invoice lines name units by `code`, not by row id.
struct Unit {
    int64_t id = 0;
    QString code;
    QString name;
    QString uqc;
    bool active = false;
    int64_t sortOrder = 0;

    bool operator==(const Unit &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct UnitsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> code;
    sql::Value<QString> name;
    sql::Value<QString> uqc;
    sql::Value<bool> active;
    sql::Value<int64_t> sortOrder;

    static UnitsChanges insert(QString code, QString name, UnitsChanges rest = {})
    {
        rest.code = std::move(code);
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const UnitsChanges &) const = default;
    std::string toString() const;
};

class UnitsTable : public sql::Table<Unit, UnitsChanges>
{
public:
    explicit UnitsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Unit, UnitsChanges> &description();
};
