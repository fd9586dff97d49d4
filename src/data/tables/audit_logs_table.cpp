/*
 * Maps the audit_logs table to AuditLog: an action on a voucher, who did it, the reason and the
 * changes. The spec is built once in description() and used by the table object and by the text
 * and hash of the record.
 */
#include "data/tables/audit_logs_table.h"

using sql::OnDelete;

const sql::TableSpec<AuditLog, AuditLogsChanges> &AuditLogsTable::description()
{
    static const auto spec = [] {
        using R = AuditLog;
        using C = AuditLogsChanges;
        sql::TableSpec<R, C> t("audit_logs", "AuditLog", "AuditLogsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // The log lives only as long as its voucher: cascade removes these rows when the voucher
        // row is deleted.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::action, &C::action, "action");
        t.col(&R::userId, &C::userId, "user_id").refersTo("users");
        t.col(&R::userName, &C::userName, "user_name").defaultText("");
        t.col(&R::reason, &C::reason, "reason");
        // A row written without changes holds "{}", an empty object, so the column still has an
        // object's form.
        t.col(&R::changes, &C::changes, "changes").defaultText("{}");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

AuditLogsTable::AuditLogsTable(const void *database, std::string alias)
    : sql::Table<AuditLog, AuditLogsChanges>(description(), database, std::move(alias))
{
}

std::string AuditLog::toString() const { return AuditLogsTable::description().recordText(*this); }
size_t AuditLog::hash() const { return AuditLogsTable::description().recordHash(*this); }
std::string AuditLogsChanges::toString() const { return AuditLogsTable::description().changesText(*this); }
