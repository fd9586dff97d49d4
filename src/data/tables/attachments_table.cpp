/*
 * Maps the attachments table to Attachment: a row describes a file that belongs to a voucher, by
 * its names, type and size. The content is not among the columns. The table object and the
 * record's text and hash share the spec from description().
 */
#include "data/tables/attachments_table.h"

using sql::OnDelete;

const sql::TableSpec<Attachment, AttachmentsChanges> &AttachmentsTable::description()
{
    static const auto spec = [] {
        using R = Attachment;
        using C = AttachmentsChanges;
        sql::TableSpec<R, C> t("attachments", "Attachment", "AttachmentsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Deleting a voucher deletes its attachment rows with it. The statement names only
        // vouchers, which is the case PropagationRule describes with kind remove. The key acts on
        // rows alone and does not touch stored files.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::originalName, &C::originalName, "original_name");
        t.col(&R::storedName, &C::storedName, "stored_name");
        t.col(&R::mimeType, &C::mimeType, "mime_type").defaultText("");
        t.col(&R::sizeBytes, &C::sizeBytes, "size_bytes").defaultInt(0);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

AttachmentsTable::AttachmentsTable(const void *database, std::string alias)
    : sql::Table<Attachment, AttachmentsChanges>(description(), database, std::move(alias))
{
}

std::string Attachment::toString() const { return AttachmentsTable::description().recordText(*this); }
size_t Attachment::hash() const { return AttachmentsTable::description().recordHash(*this); }
std::string AttachmentsChanges::toString() const { return AttachmentsTable::description().changesText(*this); }
