/*
 * Declares the table type for vouchers, whose static description is shared with the records.
 */
#pragma once

#include "core/vouchers/records.h"
#include "data/sql/table.h"

class VouchersTable : public sql::Table<Voucher, VouchersChanges>
{
public:
    explicit VouchersTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Voucher, VouchersChanges> &description();
};
