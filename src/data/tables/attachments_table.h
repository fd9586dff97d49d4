/*
 * Declares the typed table for voucher attachments, which reads and writes through one shared
 * column spec.
 */
#pragma once

#include "core/vouchers/records.h"
#include "data/sql/table.h"

class AttachmentsTable : public sql::Table<Attachment, AttachmentsChanges>
{
public:
    explicit AttachmentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Attachment, AttachmentsChanges> &description();
};
