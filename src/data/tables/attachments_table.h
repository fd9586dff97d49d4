#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

// A file attached to a voucher. The file itself is a copy in the company's attachments folder;
// the row names it.
struct Attachment {
    int64_t id = 0;
    int64_t voucherId = 0;
    QString originalName;
    QString storedName;
    QString mimeType;
    int64_t sizeBytes = 0;
    QDateTime createdAt;

    bool operator==(const Attachment &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct AttachmentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<QString> originalName;
    sql::Value<QString> storedName;
    sql::Value<QString> mimeType;
    sql::Value<int64_t> sizeBytes;
    sql::Value<QDateTime> createdAt;

    static AttachmentsChanges insert(int64_t voucherId, QString originalName, QString storedName,
                                       AttachmentsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.originalName = std::move(originalName);
        rest.storedName = std::move(storedName);
        return rest;
    }
    bool operator==(const AttachmentsChanges &) const = default;
    std::string toString() const;
};

class AttachmentsTable : public sql::Table<Attachment, AttachmentsChanges>
{
public:
    explicit AttachmentsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Attachment, AttachmentsChanges> &description();
};
