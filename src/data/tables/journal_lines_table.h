#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One debit or credit line of a journal entry on one account, and optionally in one party's ledger.
// The amount stands on one side; the other side holds 0.
struct JournalLine {
    int64_t id = 0;
    int64_t entryId = 0;
    int64_t accountId = 0;
    std::optional<int64_t> partyId;
    double debit = 0.0;
    double credit = 0.0;
    std::optional<QString> note;

    bool operator==(const JournalLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JournalLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> entryId;
    sql::Value<int64_t> accountId;
    sql::Value<std::optional<int64_t>> partyId;
    sql::Value<double> debit;
    sql::Value<double> credit;
    sql::Value<std::optional<QString>> note;

    static JournalLinesChanges insert(int64_t entryId, int64_t accountId, JournalLinesChanges rest = {})
    {
        rest.entryId = entryId;
        rest.accountId = accountId;
        return rest;
    }
    bool operator==(const JournalLinesChanges &) const = default;
    std::string toString() const;
};

class JournalLinesTable : public sql::Table<JournalLine, JournalLinesChanges>
{
public:
    explicit JournalLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JournalLine, JournalLinesChanges> &description();
};
