#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// One part of a voucher's split payment: the money account it went through and its amount.
struct VoucherPaymentLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t accountId = 0;
    double amount = 0.0;
    int64_t sortOrder = 0;

    bool operator==(const VoucherPaymentLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherPaymentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> accountId;
    sql::Value<double> amount;
    sql::Value<int64_t> sortOrder;

    static VoucherPaymentsChanges insert(int64_t voucherId, int64_t accountId, double amount,
                                           VoucherPaymentsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.accountId = accountId;
        rest.amount = amount;
        return rest;
    }
    bool operator==(const VoucherPaymentsChanges &) const = default;
    std::string toString() const;
};

class VoucherPaymentsTable : public sql::Table<VoucherPaymentLine, VoucherPaymentsChanges>
{
public:
    explicit VoucherPaymentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherPaymentLine, VoucherPaymentsChanges> &description();
};
