#pragma once

// The stored rows of items, their units and variants: each record as read and its change set as written.

#include "core/platform/change_value.h"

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

// One colour in which an item comes, in the item's list order.
struct ItemColour {
    int64_t id = 0;
    int64_t itemId = 0;
    QString name;
    int64_t sortOrder = 0;

    bool operator==(const ItemColour &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemColorsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<QString> name;
    sql::Value<int64_t> sortOrder;

    static ItemColorsChanges insert(int64_t itemId, QString name, ItemColorsChanges rest = {})
    {
        rest.itemId = itemId;
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const ItemColorsChanges &) const = default;
    std::string toString() const;
};

// One size in which an item comes, in the item's list order.
struct ItemSize {
    int64_t id = 0;
    int64_t itemId = 0;
    QString name;
    int64_t sortOrder = 0;

    bool operator==(const ItemSize &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemSizesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<QString> name;
    sql::Value<int64_t> sortOrder;

    static ItemSizesChanges insert(int64_t itemId, QString name, ItemSizesChanges rest = {})
    {
        rest.itemId = itemId;
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const ItemSizesChanges &) const = default;
    std::string toString() const;
};

// One colour-and-size combination of an item with variants, with its own opening stock in the
// item's base unit. Colour and size are named by their text.
struct ItemVariant {
    int64_t id = 0;
    int64_t itemId = 0;
    std::optional<QString> color;
    std::optional<QString> size;
    double openingStock = 0.0;
    QDateTime createdAt;

    bool operator==(const ItemVariant &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemVariantsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> color;
    sql::Value<std::optional<QString>> size;
    sql::Value<double> openingStock;
    sql::Value<QDateTime> createdAt;

    static ItemVariantsChanges insert(int64_t itemId, ItemVariantsChanges rest = {})
    {
        rest.itemId = itemId;
        return rest;
    }
    bool operator==(const ItemVariantsChanges &) const = default;
    std::string toString() const;
};

// "Red / M", "Red" or "M": the colour and size a variant has, as lines name it; "" for neither.
QString variantLabel(const std::optional<QString> &colour, const std::optional<QString> &size);
