/*
 * Declares the table type for voucher payments, using the description that the record helpers also
 * read.
 */
#pragma once

#include "core/vouchers/records.h"
#include "data/sql/table.h"

class VoucherPaymentsTable : public sql::Table<VoucherPaymentLine, VoucherPaymentsChanges>
{
public:
    explicit VoucherPaymentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherPaymentLine, VoucherPaymentsChanges> &description();
};
