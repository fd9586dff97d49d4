/*
 * Declares the typed table for audit log rows, with the static spec that describes them.
 */
#pragma once

#include "core/auth/records.h"
#include "data/sql/table.h"

class AuditLogsTable : public sql::Table<AuditLog, AuditLogsChanges>
{
public:
    explicit AuditLogsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AuditLog, AuditLogsChanges> &description();
};
