#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct ItemsChanges;

// A good or service the business buys, sells, makes or bills, with its units, prices, GST rate and
// opening stock. Quantities are in the base unit `unit`; stock on hand is computed, never stored.
struct Item {
    int64_t id = 0;
    QString name;
    std::optional<QString> code;
    std::optional<QString> description;
    QString unit;
    std::optional<QString> hsnCode;
    double gstRate = 0.0;
    double salePrice = 0.0;
    bool salePriceInclusive = false;
    double purchasePrice = 0.0;
    double openingStock = 0.0;
    std::optional<double> minStock;
    std::optional<double> mrp;
    QDateTime createdAt;
    std::optional<QString> altUnit;
    std::optional<double> altUnitFactor;
    bool isService = false;
    bool hasVariants = false;

    bool operator==(const Item &) const = default;
    std::string toString() const;
    size_t hash() const;
    // Every column present with this record's value; a null field becomes a present NULL.
    ItemsChanges toChanges() const;
};

struct ItemsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> name;
    sql::Value<std::optional<QString>> code;
    sql::Value<std::optional<QString>> description;
    sql::Value<QString> unit;
    sql::Value<std::optional<QString>> hsnCode;
    sql::Value<double> gstRate;
    sql::Value<double> salePrice;
    sql::Value<bool> salePriceInclusive;
    sql::Value<double> purchasePrice;
    sql::Value<double> openingStock;
    sql::Value<std::optional<double>> minStock;
    sql::Value<std::optional<double>> mrp;
    sql::Value<QDateTime> createdAt;
    sql::Value<std::optional<QString>> altUnit;
    sql::Value<std::optional<double>> altUnitFactor;
    sql::Value<bool> isService;
    sql::Value<bool> hasVariants;

    static ItemsChanges insert(QString name, ItemsChanges rest = {})
    {
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const ItemsChanges &) const = default;
    std::string toString() const;
};

class ItemsTable : public sql::Table<Item, ItemsChanges>
{
public:
    explicit ItemsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Item, ItemsChanges> &description();
};
