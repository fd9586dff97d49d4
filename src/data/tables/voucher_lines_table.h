/*
 * Declares the voucher line table type, with its columns supplied by the static description.
 */
#pragma once

#include "core/vouchers/records.h"
#include "data/sql/table.h"

class VoucherLinesTable : public sql::Table<VoucherLine, VoucherLinesChanges>
{
public:
    explicit VoucherLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<VoucherLine, VoucherLinesChanges> &description();
};
