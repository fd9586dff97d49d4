/*
 * Declares the table type for credit adjustments, passing the static description shared with the
 * records to its base.
 */
#pragma once

#include "core/vouchers/records.h"
#include "data/sql/table.h"

class VoucherCreditAdjustmentsTable : public sql::Table<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges>
{
public:
    explicit VoucherCreditAdjustmentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges> &description();
};
