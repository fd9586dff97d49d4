/*
 * Turns column descriptions into SQLite column definitions and converts values between SQL and C++
 * types. The chained setters on ColumnDef record keys, defaults and references, and
 * sqlDefinition() later assembles them into one piece of text. Defaults are stored as finished
 * SQL, so each setter does its own quoting or formatting.
 */
#include "data/sql/column.h"

#include <cmath>
#include <cstdio>

namespace sql {

// "created_at" becomes "createdAt". Underscores are dropped, and a run of them capitalises just
// the next letter.
std::string fieldNameOf(const std::string &sqlName)
{
    std::string out;
    bool upper = false;
    for (char c : sqlName) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// At most one constraint comes back, in order of precedence: key, reference, flag check. A flag
// column that also has a reference therefore gets no 0/1 check.
std::string ColumnDef::constraintText() const
{
    if (autoIncrement)
        return "PRIMARY KEY AUTOINCREMENT";
    if (references) {
        std::string text = "REFERENCES " + references->table + " (id)";
        switch (references->onDelete) {
        case OnDelete::cascade:
            return text + " ON DELETE CASCADE";
        case OnDelete::setNull:
            return text + " ON DELETE SET NULL";
        case OnDelete::restrict:
            return text + " ON DELETE RESTRICT";
        case OnDelete::none:
            return text;
        }
    }
    if (kind == ColumnKind::flag)
        return "CHECK (" + quoted(name) + " IN (0, 1))";
    return {};
}

std::string ColumnDef::sqlDefinition() const
{
    std::string text = quoted(name) + " " + sqlType() + (nullable ? " NULL" : " NOT NULL");
    if (defaultSql)
        text += " DEFAULT " + *defaultSql;
    const std::string constraint = constraintText();
    if (!constraint.empty())
        text += " " + constraint;
    return text;
}

ColumnDef &ColumnDef::autoIncrementKey()
{
    autoIncrement = true;
    primaryKey = true;
    return *this;
}

// The rule is only stored; sqlDefinition() writes no length limit into the SQL.
ColumnDef &ColumnDef::lengthBetween(int min, int max)
{
    length = LengthRule{min, max};
    return *this;
}

ColumnDef &ColumnDef::defaultText(const QString &text)
{
    std::string out = "'";
    // Going byte by byte is sound in UTF-8, where a quote byte never occurs inside a longer
    // character. O'Brien becomes 'O''Brien'.
    for (char c : text.toStdString()) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    defaultSql = out + "'";
    return *this;
}

ColumnDef &ColumnDef::defaultReal(double value)
{
    // Decimal form with at least one digit after the point: 0.0, 1.0, 0.5.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string text = buf;
    // A value printed with an exponent, such as 1e+20, is already a real literal and stays as it
    // is.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    defaultSql = text;
    return *this;
}

ColumnDef &ColumnDef::defaultInt(int64_t value)
{
    defaultSql = std::to_string(value);
    return *this;
}

ColumnDef &ColumnDef::defaultFlag(bool value)
{
    defaultSql = value ? "1" : "0";
    return *this;
}

ColumnDef &ColumnDef::defaultNow()
{
    // SQLite requires the outer parentheses around an expression default, and the cast is needed
    // because strftime returns text.
    defaultSql = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    return *this;
}

ColumnDef &ColumnDef::refersTo(std::string table, OnDelete onDelete)
{
    references = ForeignKey{std::move(table), onDelete};
    return *this;
}

int64_t toEpochSeconds(const QDateTime &dt)
{
    const int64_t ms = dt.toMSecsSinceEpoch();
    // Round down to the earlier second, also before 1970 where integer division would round up.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime fromEpochSeconds(int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

int64_t FieldTraits<int64_t>::fromSql(const SqlValue &v)
{
    return integerOf(v);
}

double FieldTraits<double>::fromSql(const SqlValue &v)
{
    return realOf(v);
}

// NULL becomes a null QString, a blob is read as UTF-8, and a number falls through to its
// described form.
QString FieldTraits<QString>::fromSql(const SqlValue &v)
{
    if (auto s = std::get_if<QString>(&v))
        return *s;
    if (auto b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    if (isNull(v))
        return {};
    return QString::fromStdString(describe(v));
}

} // namespace sql
