#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One item line of a voucher that carries goods, with its quantity, rate, discount and tax.
struct VoucherLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t itemId = 0;
    std::optional<QString> description;
    double qty = 0.0;
    double rate = 0.0;
    double discountPct = 0.0;
    double gstRate = 0.0;
    double taxableValue = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
    double lineTotal = 0.0;
    std::optional<QString> unitCode;
    std::optional<double> unitFactor;
    std::optional<double> baseQty;
    std::optional<int64_t> itemVariantId;

    bool operator==(const VoucherLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> description;
    sql::Value<double> qty;
    sql::Value<double> rate;
    sql::Value<double> discountPct;
    sql::Value<double> gstRate;
    sql::Value<double> taxableValue;
    sql::Value<double> cgst;
    sql::Value<double> sgst;
    sql::Value<double> igst;
    sql::Value<double> lineTotal;
    sql::Value<std::optional<QString>> unitCode;
    sql::Value<std::optional<double>> unitFactor;
    sql::Value<std::optional<double>> baseQty;
    sql::Value<std::optional<int64_t>> itemVariantId;

    static VoucherLinesChanges insert(int64_t voucherId, int64_t itemId, double qty, double rate, double taxableValue,
                                        double lineTotal, VoucherLinesChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.itemId = itemId;
        rest.qty = qty;
        rest.rate = rate;
        rest.taxableValue = taxableValue;
        rest.lineTotal = lineTotal;
        return rest;
    }
    bool operator==(const VoucherLinesChanges &) const = default;
    std::string toString() const;
};

class VoucherLinesTable : public sql::Table<VoucherLine, VoucherLinesChanges>
{
public:
    explicit VoucherLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherLine, VoucherLinesChanges> &description();
};
