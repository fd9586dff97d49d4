#pragma once

#include "data/sql/sql_value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace sql {

enum class ColumnKind { integer, real, text, flag, dateTime };
enum class OnDelete { none, cascade, setNull, restrict };

struct ForeignKey {
    std::string table;
    OnDelete onDelete = OnDelete::none;
};

struct LengthRule {
    int min = 0;
    int max = 0;
};

// The definition of one column: everything its SQL text, its validation and its reading need.
struct ColumnDef {
    std::string name;  // SQL name, snake case
    std::string field; // record field name, lower camel case
    ColumnKind kind = ColumnKind::integer;
    bool nullable = false;
    std::optional<std::string> defaultSql; // rendered default: a literal or the current-time expression
    std::optional<ForeignKey> references;
    std::optional<LengthRule> length;
    bool autoIncrement = false;
    bool primaryKey = false;

    bool requiredOnInsert() const { return !nullable && !defaultSql && !autoIncrement; }
    std::string sqlType() const { return kind == ColumnKind::real ? "REAL" : kind == ColumnKind::text ? "TEXT" : "INTEGER"; }
    std::string constraintText() const;
    // The column definition as it stands in CREATE TABLE and ALTER TABLE … ADD COLUMN.
    std::string sqlDefinition() const;

    // Builders used by the table descriptions.
    ColumnDef &autoIncrementKey();
    ColumnDef &lengthBetween(int min, int max);
    ColumnDef &defaultText(const QString &text);
    ColumnDef &defaultReal(double value);
    ColumnDef &defaultInt(int64_t value);
    ColumnDef &defaultFlag(bool value);
    ColumnDef &defaultNow();
    ColumnDef &refersTo(std::string table, OnDelete onDelete = OnDelete::none);
};

// lower camel case of a snake case name: opening_balance -> openingBalance.
std::string fieldNameOf(const std::string &sqlName);
// A name in double quotes, with inner quotes doubled.
std::string quoted(const std::string &name);

// Conversions between record field types and stored values, by column kind.
// Date-times are stored as whole seconds, rounded down (also before 1970), and read back as local time.
int64_t toEpochSeconds(const QDateTime &dt);
QDateTime fromEpochSeconds(int64_t seconds);

template <class T> struct FieldTraits;

template <> struct FieldTraits<int64_t> {
    static constexpr ColumnKind kind = ColumnKind::integer;
    static SqlValue toSql(int64_t v) { return v; }
    static int64_t fromSql(const SqlValue &v);
    static std::string text(int64_t v) { return std::to_string(v); }
};
template <> struct FieldTraits<double> {
    static constexpr ColumnKind kind = ColumnKind::real;
    static SqlValue toSql(double v) { return v; }
    static double fromSql(const SqlValue &v);
    static std::string text(double v) { return describe(v); }
};
template <> struct FieldTraits<QString> {
    static constexpr ColumnKind kind = ColumnKind::text;
    static SqlValue toSql(const QString &v) { return v; }
    static QString fromSql(const SqlValue &v);
    static std::string text(const QString &v) { return v.toStdString(); }
};
template <> struct FieldTraits<bool> {
    static constexpr ColumnKind kind = ColumnKind::flag;
    static SqlValue toSql(bool v) { return int64_t(v ? 1 : 0); }
    static bool fromSql(const SqlValue &v) { return FieldTraits<int64_t>::fromSql(v) != 0; }
    static std::string text(bool v) { return v ? "true" : "false"; }
};
template <> struct FieldTraits<QDateTime> {
    static constexpr ColumnKind kind = ColumnKind::dateTime;
    static SqlValue toSql(const QDateTime &v) { return toEpochSeconds(v); }
    static QDateTime fromSql(const SqlValue &v) { return fromEpochSeconds(FieldTraits<int64_t>::fromSql(v)); }
    static std::string text(const QDateTime &v) { return v.toString(Qt::ISODate).toStdString(); }
};

} // namespace sql
