/*
 * Builds the CREATE TABLE and DELETE texts, hashes table descriptions and stored values, and words
 * the messages for refused data. Columns keep the order in which they were declared, and the
 * CREATE text follows it. A condition is spliced into the SQL as it comes, while its values travel
 * separately as bound arguments.
 */
#include "data/sql/table.h"

#include <QString>

#include <functional>

namespace sql {

TableSchema::TableSchema(std::string name, std::string recordName, std::string changesName)
    : m_name(std::move(name)), m_recordName(std::move(recordName)), m_changesName(std::move(changesName))
{
}

// The pointer leads into m_columns, so it holds only until another column is added; an unknown
// name gives nullptr.
const ColumnDef *TableSchema::column(std::string_view columnName) const
{
    for (const auto &c : m_columns)
        if (c.name == columnName)
            return &c;
    return nullptr;
}

void TableSchema::setPrimaryKey(std::vector<std::string> columns)
{
    m_explicitPrimaryKey = std::move(columns);
    m_implicitRowid = true;
}

// An explicit key wins over the columns' own primaryKey flags, which count only when none was set.
std::vector<std::string> TableSchema::primaryKey() const
{
    if (!m_explicitPrimaryKey.empty())
        return m_explicitPrimaryKey;
    std::vector<std::string> key;
    for (const auto &c : m_columns)
        if (c.primaryKey)
            key.push_back(c.name);
    return key;
}

std::string TableSchema::createTableSql() const
{
    std::string text = "CREATE TABLE IF NOT EXISTS " + quoted(m_name) + " (";
    for (size_t i = 0; i < m_columns.size(); ++i)
        text += (i ? ", " : "") + m_columns[i].sqlDefinition();
    const bool hasAutoKey = std::any_of(m_columns.begin(), m_columns.end(), [](const auto &c) { return c.autoIncrement; });
    auto keyList = [](const std::vector<std::string> &cols) {
        std::string out;
        for (size_t i = 0; i < cols.size(); ++i)
            out += (i ? ", " : "") + quoted(cols[i]);
        return out;
    };
    // SQLite takes AUTOINCREMENT only in a column's own INTEGER PRIMARY KEY and allows one primary
    // key per table, so the table-level clause is left out then. Other tables need at least one
    // key column to fill the list.
    if (!hasAutoKey)
        text += ", PRIMARY KEY (" + keyList(primaryKey()) + ")";
    for (const auto &key : m_uniqueKeys)
        text += ", UNIQUE (" + keyList(key) + ")";
    return text + ");";
}

size_t TableInfo::hash() const
{
    size_t seed = std::hash<std::string>{}(aliasedName());
    detail::hashCombine(seed, std::hash<std::string>{}(actualTableName()));
    detail::hashCombine(seed, std::hash<const void *>{}(m_database));
    return seed;
}

int TableInfo::deleteWhere(Executor &ex, std::string_view condition, const SqlArgs &args) const
{
    std::string text = "DELETE FROM " + quoted(actualTableName());
    // With an empty condition every row of the table is deleted.
    if (!condition.empty())
        text += " WHERE " + std::string(condition);
    return ex.execute(text, args);
}

namespace detail {

size_t hashOf(const SqlValue &v)
{
    struct Visitor {
        size_t operator()(std::monostate) const { return 0x51ed; }
        size_t operator()(int64_t i) const { return std::hash<int64_t>{}(i); }
        size_t operator()(double d) const { return std::hash<double>{}(d); }
        size_t operator()(const QString &s) const { return qHash(s); }
        size_t operator()(const QByteArray &b) const { return qHash(b); }
    };
    return std::visit(Visitor{}, v);
}

std::string invalidDataMessage(const std::string &changesText, const std::vector<ValidationFailure> &failures)
{
    std::string text = "Sorry, " + changesText + " cannot be used for that because: \n";
    for (const auto &f : failures)
        text += "• " + f.field + ": " + f.message + "\n";
    return text;
}

std::string clippedValueText(const std::string &text)
{
    constexpr qsizetype kQuotedAtMost = 60;
    const QString value = QString::fromStdString(text);
    if (value.size() <= kQuotedAtMost)
        return text;
    // Sizes count UTF-16 units: 61 units become 60 plus the ellipsis, or 59 when the 60th is the
    // first half of a pair.
    QString clipped = value.left(kQuotedAtMost);
    // Never cut a surrogate pair in two.
    if (clipped.back().isHighSurrogate())
        clipped.chop(1);
    return (clipped + QChar(0x2026)).toStdString();
}

} // namespace detail
} // namespace sql
