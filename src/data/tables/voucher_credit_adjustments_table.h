#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

// Part of a sales return's value used as credit against one sale; a sale takes the credit of at most
// one return.
struct VoucherCreditAdjustment {
    int64_t id = 0;
    int64_t saleVoucherId = 0;
    int64_t returnVoucherId = 0;
    double amount = 0.0;
    QDateTime createdAt;

    bool operator==(const VoucherCreditAdjustment &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherCreditAdjustmentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> saleVoucherId;
    sql::Value<int64_t> returnVoucherId;
    sql::Value<double> amount;
    sql::Value<QDateTime> createdAt;

    static VoucherCreditAdjustmentsChanges insert(int64_t saleVoucherId, int64_t returnVoucherId, double amount,
                                                    VoucherCreditAdjustmentsChanges rest = {})
    {
        rest.saleVoucherId = saleVoucherId;
        rest.returnVoucherId = returnVoucherId;
        rest.amount = amount;
        return rest;
    }
    bool operator==(const VoucherCreditAdjustmentsChanges &) const = default;
    std::string toString() const;
};

class VoucherCreditAdjustmentsTable : public sql::Table<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges>
{
public:
    explicit VoucherCreditAdjustmentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges> &description();
};
