#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One posted journal entry: a voucher's posting, a party's or an account's opening balance, or, when
// it names none of the three, a manual journal entry.
struct JournalEntry {
    int64_t id = 0;
    QDateTime date;
    std::optional<int64_t> voucherId;
    std::optional<int64_t> partyOpeningFor;
    std::optional<int64_t> accountOpeningFor;
    std::optional<QString> narration;
    QDateTime createdAt;

    bool operator==(const JournalEntry &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JournalEntriesChanges {
    sql::Value<int64_t> id;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<int64_t>> voucherId;
    sql::Value<std::optional<int64_t>> partyOpeningFor;
    sql::Value<std::optional<int64_t>> accountOpeningFor;
    sql::Value<std::optional<QString>> narration;
    sql::Value<QDateTime> createdAt;

    static JournalEntriesChanges insert(QDateTime date, JournalEntriesChanges rest = {})
    {
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JournalEntriesChanges &) const = default;
    std::string toString() const;
};

class JournalEntriesTable : public sql::Table<JournalEntry, JournalEntriesChanges>
{
public:
    explicit JournalEntriesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JournalEntry, JournalEntriesChanges> &description();
};
