/*
 * Maps C++ records and change sets to SQLite tables from one declarative description per table.
 * Each col() call on a TableSpec stores an untyped column definition and a typed binding at the
 * same index, and validation, texts, hashes and SQL all walk the two lists in step. A Table ties
 * such a spec to a database and an optional alias. Writes go from change set through validation to
 * SQL text and bound values; reads go from result columns through the bindings into a record.
 * Tables hold plain pointers to their spec, so the spec must outlive them and be complete before
 * use.
 */
#pragma once

#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "core/platform/change_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace sql {


inline constexpr const char *kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char *kRequiredMessage = "This value was required, but isn't present";

// The shape of one table, shared by every description of it: name, columns in order, keys.
class TableSchema
{
public:
    TableSchema(std::string name, std::string recordName, std::string changesName);
    virtual ~TableSchema() = default;

    const std::string &name() const { return m_name; }
    const std::string &recordName() const { return m_recordName; }
    const std::string &changesName() const { return m_changesName; }
    const std::vector<ColumnDef> &columns() const { return m_columns; }
    const ColumnDef *column(std::string_view name) const;
    std::vector<std::string> primaryKey() const;
    const std::vector<std::vector<std::string>> &uniqueKeys() const { return m_uniqueKeys; }
    // A change set of a table without an integer key also carries an (always absent) rowid.
    bool hasImplicitRowid() const { return m_implicitRowid; }

    // CREATE TABLE IF NOT EXISTS "name" (…); built from the columns and keys.
    std::string createTableSql() const;

    // Each call adds one more UNIQUE clause, and the columns in one call form a single combined
    // key.
    void addUniqueKey(std::vector<std::string> columns) { m_uniqueKeys.push_back(std::move(columns)); }
    // Replaces any key flagged on the columns and also makes hasImplicitRowid() true, which adds
    // the rowid entry to the change-set text.
    void setPrimaryKey(std::vector<std::string> columns);

protected:
    // The order matters beyond the CREATE text: a column's index here is also its index in the
    // bindings, its position in the SELECT list and its bit in the insert mask.
    std::vector<ColumnDef> m_columns;

private:
    std::string m_name;
    std::string m_recordName;
    std::string m_changesName;
    std::vector<std::vector<std::string>> m_uniqueKeys;
    // Empty means that the key is taken from the columns' primaryKey flags.
    std::vector<std::string> m_explicitPrimaryKey;
    bool m_implicitRowid = false;
};

namespace detail {
// Strips std::optional from a field type at compile time, so that one FieldTraits serves both the
// nullable and the plain form, and remembers whether it was there. A plain int64_t gives type
// int64_t with optional false; std::optional<int64_t> gives the same type with optional true.
template <class T> struct Unwrap {
    using type = T;
    static constexpr bool optional = false;
};
template <class T> struct Unwrap<std::optional<T>> {
    using type = T;
    static constexpr bool optional = true;
};
// The shifts of the old seed make the result depend on order, so the same values combined in
// another sequence usually give another hash.
inline void hashCombine(size_t &seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
size_t hashOf(const SqlValue &v);
std::string invalidDataMessage(const std::string &changesText, const std::vector<ValidationFailure> &failures);
// At most the first 60 characters of a value quoted in a message, with "…" when there was more: a refused
// 100,000-character name must not make a message of that size.
std::string clippedValueText(const std::string &text);
} // namespace detail

// The typed half of a column: how its record field and change-set field are reached.
template <class Rec, class Comp> class FieldBinding
{
public:
    // Specs own their bindings through pointers to this base class, so the destructor has to be
    // virtual.
    virtual ~FieldBinding() = default;
    virtual void read(Rec &record, const SqlValue &stored) const = 0;
    // Tells a column left out of the change set from one explicitly set to NULL, which counts as
    // present.
    virtual bool present(const Comp &changes) const = 0;
    // Callers ask present() first; an absent field has no value to convert.
    virtual SqlValue sqlValue(const Comp &changes) const = 0;
    virtual std::string recordText(const Rec &record) const = 0;
    virtual std::string changesText(const Comp &changes) const = 0;
    virtual SqlValue recordValue(const Rec &record) const = 0;
    virtual void toChanges(const Rec &record, Comp &changes) const = 0;
};

// Reaches one field through member pointers, so a single template covers each field type. F is the
// record field's type, and an optional F is what makes the column accept NULL.
template <class Rec, class Comp, class F> class FieldBindingOf : public FieldBinding<Rec, Comp>
{
    using U = typename detail::Unwrap<F>::type;
    static constexpr bool kOptional = detail::Unwrap<F>::optional;

public:
    FieldBindingOf(F Rec::*rec, Value<F> Comp::*comp, std::string column) : m_rec(rec), m_comp(comp), m_column(std::move(column)) {}

    void read(Rec &record, const SqlValue &stored) const override
    {
        // The branch is chosen at compile time, because assigning nullopt would not compile for a
        // plain field.
        if constexpr (kOptional) {
            record.*m_rec = isNull(stored) ? std::nullopt : std::optional<U>(FieldTraits<U>::fromSql(stored));
        } else {
            // A plain field has no way to hold NULL, so the read fails loudly instead of leaving
            // the record with a made-up default.
            if (isNull(stored))
                throw std::runtime_error("Unexpected NULL in the non-nullable column " + m_column);
            record.*m_rec = FieldTraits<U>::fromSql(stored);
        }
    }
    bool present(const Comp &changes) const override { return (changes.*m_comp).present(); }
    SqlValue sqlValue(const Comp &changes) const override { return toSql((changes.*m_comp).value()); }
    SqlValue recordValue(const Rec &record) const override { return toSql(record.*m_rec); }
    std::string recordText(const Rec &record) const override { return text(record.*m_rec); }
    std::string changesText(const Comp &changes) const override
    {
        const auto &v = changes.*m_comp;
        // Only change-set text is clipped, as it ends up in error messages; recordText() gives the
        // value in full.
        return v.present() ? "Value(" + detail::clippedValueText(text(v.value())) + ")" : "Value.absent()";
    }
    void toChanges(const Rec &record, Comp &changes) const override { changes.*m_comp = Value<F>(record.*m_rec); }

private:
    // An empty optional becomes a default SqlValue, which stands for NULL in the bound arguments.
    static SqlValue toSql(const F &v)
    {
        if constexpr (kOptional)
            return v ? FieldTraits<U>::toSql(*v) : SqlValue();
        else
            return FieldTraits<U>::toSql(v);
    }
    static std::string text(const F &v)
    {
        if constexpr (kOptional)
            return v ? FieldTraits<U>::text(*v) : "null";
        else
            return FieldTraits<U>::text(v);
    }
    F Rec::*m_rec;
    Value<F> Comp::*m_comp;
    // Kept for the error text of read(); the binding has no other link to its column.
    std::string m_column;
};

// A table's shape together with the typed access to its record and change set. One static
// instance per table, written once as data; CREATE text, validation, reading and writing come from it.
template <class Rec, class Comp> class TableSpec : public TableSchema
{
public:
    using TableSchema::TableSchema;

    // Declares the next column. F is deduced from both member pointers, so the record field and
    // the change-set field must agree in type, and NULL is allowed exactly when that type is
    // optional. The returned reference lets the caller set further properties, but only until the
    // next col() call, which may move the vector's elements.
    template <class F> ColumnDef &col(F Rec::*rec, Value<F> Comp::*comp, std::string sqlName)
    {
        using U = typename detail::Unwrap<F>::type;
        ColumnDef def;
        def.name = sqlName;
        def.field = fieldNameOf(sqlName);
        def.kind = FieldTraits<U>::kind;
        def.nullable = detail::Unwrap<F>::optional;
        // Binding and column are appended together; a column added to one list alone would shift
        // each later index and pair fields with the wrong columns.
        m_bindings.push_back(std::make_unique<FieldBindingOf<Rec, Comp, F>>(rec, comp, sqlName));
        m_columns.push_back(std::move(def));
        return m_columns.back();
    }

    const std::vector<std::unique_ptr<FieldBinding<Rec, Comp>>> &bindings() const { return m_bindings; }

    // Collects all failures instead of stopping at the first, so one message can list them
    // together. An absent column matters only on insert, since an update leaves it untouched.
    std::vector<ValidationFailure> validate(const Comp &changes, bool isInserting) const
    {
        std::vector<ValidationFailure> failures;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const ColumnDef &c = m_columns[i];
            const auto &b = *m_bindings[i];
            if (b.present(changes)) {
                const SqlValue v = b.sqlValue(changes);
                // NULL in a nullable column passes without a length check, as there is no text to
                // measure.
                if (isNull(v)) {
                    if (!c.nullable)
                        failures.push_back({c.field, kNotNullableMessage, ValidationFailure::Rule::notNull});
                } else if (c.length) {
                    // Length limits belong on text columns only: std::get throws for a value of
                    // another type. Both bounds are inclusive, so with min 1 and max 32 an empty
                    // text is too short, 32 units pass and 33 are too long.
                    const auto len = std::get<QString>(v).size(); // UTF-16 code units
                    if (len < c.length->min)
                        failures.push_back({c.field, "Must at least be " + std::to_string(c.length->min) + " characters long.",
                                            ValidationFailure::Rule::tooShort, int(c.length->min)});
                    else if (len > c.length->max)
                        failures.push_back({c.field, "Must at most be " + std::to_string(c.length->max) + " characters long.",
                                            ValidationFailure::Rule::tooLong, int(c.length->max)});
                }
            } else if (isInserting && c.requiredOnInsert()) {
                // A missing column that has to be given on insert is reported here, before SQLite
                // sees the statement.
                failures.push_back({c.field, kRequiredMessage, ValidationFailure::Rule::required});
            }
        }
        return failures;
    }

    // Gives text such as Name(id: 1, title: abc), using the field names and not the SQL column
    // names.
    std::string recordText(const Rec &record) const
    {
        std::string out = recordName() + "(";
        for (size_t i = 0; i < m_columns.size(); ++i)
            out += (i ? ", " : "") + m_columns[i].field + ": " + m_bindings[i]->recordText(record);
        return out + ")";
    }

    std::string changesText(const Comp &changes) const
    {
        std::string out = changesName() + "(";
        for (size_t i = 0; i < m_columns.size(); ++i)
            out += (i ? ", " : "") + m_columns[i].field + ": " + m_bindings[i]->changesText(changes);
        // This entry has no binding behind it; it is fixed text added after the real columns.
        if (hasImplicitRowid())
            out += ", rowid: Value.absent()";
        return out + ")";
    }

    // Starts from the record name, so records of two tables with the same values normally hash
    // apart, then mixes in the stored form of each field in column order.
    size_t recordHash(const Rec &record) const
    {
        size_t seed = std::hash<std::string>{}(recordName());
        for (const auto &b : m_bindings)
            detail::hashCombine(seed, detail::hashOf(b->recordValue(record)));
        return seed;
    }

    // Fills every bound field, empty optionals and the key included. Passing the result to an
    // update therefore writes whole rows, not just what differs.
    Comp toChanges(const Rec &record) const
    {
        Comp changes;
        for (const auto &b : m_bindings)
            b->toChanges(record, changes);
        return changes;
    }

private:
    std::vector<std::unique_ptr<FieldBinding<Rec, Comp>>> m_bindings;
};

// A table description bound to one database object and, optionally, to an alias.
class TableInfo
{
public:
    // The schema is kept by address and not copied. The database pointer serves purely as an
    // identity for comparison and hashing; it is never followed here.
    TableInfo(const TableSchema &schema, const void *database, std::string alias = {})
        : m_schema(&schema), m_database(database), m_alias(std::move(alias))
    {
    }
    virtual ~TableInfo() = default;

    const TableSchema &schema() const { return *m_schema; }
    const std::string &actualTableName() const { return m_schema->name(); }
    // Used for identity and hashing. The statements built here name the real table.
    const std::string &aliasedName() const { return m_alias.empty() ? m_schema->name() : m_alias; }
    const std::vector<ColumnDef> &columns() const { return m_schema->columns(); }
    std::vector<std::string> primaryKey() const { return m_schema->primaryKey(); }
    const std::vector<std::vector<std::string>> &uniqueKeys() const { return m_schema->uniqueKeys(); }
    const void *database() const { return m_database; }

    // Compares the dynamic types, so a description of another Table type never equals this one
    // even under the same name. A table and its alias differ, as do the same tables of two
    // database objects.
    bool operator==(const TableInfo &other) const
    {
        return typeid(*this) == typeid(other) && aliasedName() == other.aliasedName() && m_database == other.m_database;
    }
    size_t hash() const;

    // Deletes the rows a caller's condition selects; returns the number of rows deleted.
    int deleteWhere(Executor &ex, std::string_view condition, const SqlArgs &args = {}) const;

private:
    const TableSchema *m_schema;
    const void *m_database;
    std::string m_alias;
};

// The typed table description: validation, reading rows into records and writing change sets.
template <class Rec, class Comp> class Table : public TableInfo
{
public:
    using Record = Rec;
    using Changes = Comp;

    // The base class gets the same spec as its schema, which keeps columns() and bindings()
    // aligned.
    Table(const TableSpec<Rec, Comp> &spec, const void *database, std::string alias = {})
        : TableInfo(spec, database, std::move(alias)), m_spec(&spec)
    {
    }
    const TableSpec<Rec, Comp> &spec() const { return *m_spec; }

    std::vector<ValidationFailure> validateIntegrity(const Comp &changes, bool isInserting) const
    {
        return m_spec->validate(changes, isInserting);
    }

    // Builds a record from a result row, each column found under its name or under "prefix.name".
    Rec map(const Row &row, std::string_view tablePrefix = {}) const
    {
        Rec record{};
        const auto &cols = columns();
        const auto &bindings = m_spec->bindings();
        std::string key;
        for (size_t i = 0; i < cols.size(); ++i) {
            // With prefix "u", column "id" is looked up as "u.id"; without a prefix, simply as
            // "id".
            key = tablePrefix.empty() ? cols[i].name : std::string(tablePrefix) + "." + cols[i].name;
            const SqlValue *v = row.find(key);
            // A column missing from the result is a mistake in the query and throws here. A column
            // that is there but NULL goes on to the binding, which accepts or refuses it.
            if (!v)
                throw std::runtime_error("The result has no column " + key);
            bindings[i]->read(record, *v);
        }
        return record;
    }

    // Inserts the present columns; absent ones take their defaults. Returns the new row id.
    int64_t insert(Executor &ex, const Comp &changes) const
    {
        runInsert(ex, changes, InsertMode::plain);
        return ex.lastInsertRowId();
    }
    // Inserts unless the row clashes with a unique key; then nothing happens and no id comes back.
    std::optional<int64_t> insertOrNothing(Executor &ex, const Comp &changes) const
    {
        // When no row was added, SQLite still reports the row id of an earlier insert, so the id
        // is read only after a change count other than zero.
        if (runInsert(ex, changes, InsertMode::doNothing) == 0)
            return std::nullopt;
        return ex.lastInsertRowId();
    }
    // Inserts, or on a primary-key clash sets every present column on the clashing row.
    void upsert(Executor &ex, const Comp &changes) const { runInsert(ex, changes, InsertMode::upsert); }

    // Sets exactly the present columns on the rows a caller's condition selects.
    int update(Executor &ex, const Comp &changes, std::string_view condition, const SqlArgs &args = {}) const
    {
        // Checked as an update, so missing required columns are fine, but NULL in a non-nullable
        // column or a bad length still throws before any SQL runs.
        throwIfInvalid(changes, false);
        std::string sets;
        SqlArgs values;
        const auto &cols = columns();
        const auto &bindings = m_spec->bindings();
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!bindings[i]->present(changes))
                continue;
            sets += (sets.empty() ? "" : ", ") + quoted(cols[i].name) + " = ?";
            values.push_back(bindings[i]->sqlValue(changes));
        }
        // Without a present column the SET list would be empty, which is not valid SQL, so nothing
        // runs and zero rows are reported.
        if (values.empty())
            return 0;
        // The SET marks come first in the text, so the condition's arguments must follow the new
        // values. Setting name and age where id is 7 binds name, age, 7. Conditions should use
        // plain "?" marks, since "?1" would mean the first SET value.
        values.insert(values.end(), args.begin(), args.end());
        std::string text = "UPDATE " + quoted(actualTableName()) + " SET " + sets;
        // An empty condition updates every row of the table.
        if (!condition.empty())
            text += " WHERE " + std::string(condition);
        return ex.run(ex.cachedStatement(text), values);
    }
    // Works only for tables with a column named "id".
    int updateById(Executor &ex, const Comp &changes, int64_t id) const { return update(ex, changes, "\"id\" = ?", {id}); }

    // Selects the rows a caller's clause picks ("WHERE … ORDER BY …", or empty for all rows).
    std::vector<Rec> select(Executor &ex, std::string_view clause = {}, const SqlArgs &args = {}) const
    {
        std::vector<Rec> out;
        const auto &bindings = m_spec->bindings();
        ex.forEachRow(selectSql(clause), args, [&](Statement &stmt) {
            Rec record{};
            // Reads by position, not by name: selectSql() lists the columns in schema order, so
            // result column i belongs to binding i. Any change to that list has to keep this
            // match.
            for (size_t i = 0; i < bindings.size(); ++i)
                bindings[i]->read(record, stmt.value(static_cast<int>(i)));
            out.push_back(std::move(record));
        });
        return out;
    }
    std::optional<Rec> selectOne(Executor &ex, std::string_view clause = {}, const SqlArgs &args = {}) const
    {
        // Reads all matching rows and keeps the first, so a clause that can match many should
        // carry its own ORDER BY and LIMIT 1.
        auto rows = select(ex, clause, args);
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    std::optional<Rec> byId(Executor &ex, int64_t id) const { return selectOne(ex, "WHERE \"id\" = ?", {id}); }

    // Names each column instead of using "*", so the result order follows the schema even where
    // the table in the file has its columns in another order. The clause follows as written and
    // must bring its own WHERE.
    std::string selectSql(std::string_view clause = {}) const
    {
        std::string cols;
        for (const auto &c : columns())
            cols += (cols.empty() ? "" : ", ") + quoted(c.name);
        std::string text = "SELECT " + cols + " FROM " + quoted(actualTableName());
        if (!clause.empty())
            text += " " + std::string(clause);
        return text;
    }

    // Shares the spec and the database identity; only the alias differs.
    Table createAlias(std::string alias) const { return Table(*m_spec, database(), std::move(alias)); }

    void throwIfInvalid(const Comp &changes, bool isInserting) const
    {
        const auto failures = validateIntegrity(changes, isInserting);
        // The message text is built only once something has failed, so valid changes pay nothing
        // for it.
        if (!failures.empty())
            throw InvalidDataError(detail::invalidDataMessage(m_spec->changesText(changes), failures), failures);
    }

private:
    // The numeric value is stored in the low two bits of the statement key, so there is room for
    // values 0 to 3.
    enum class InsertMode { plain, doNothing, upsert };

    // Shared by all inserts. Validates first, then notes which columns are present and binds just
    // those, in column order, which is also the order of the marks in insertSql().
    int runInsert(Executor &ex, const Comp &changes, InsertMode mode) const
    {
        throwIfInvalid(changes, true);
        const auto &bindings = m_spec->bindings();
        uint64_t mask = 0;
        SqlArgs values;
        values.reserve(bindings.size());
        for (size_t i = 0; i < bindings.size(); ++i) {
            if (bindings[i]->present(changes)) {
                mask |= uint64_t(1) << i;
                values.push_back(bindings[i]->sqlValue(changes));
            }
        }
        // Mask and mode together settle the insert text for a spec, so they can identify the
        // statement without building it. With columns 0 and 2 present and mode upsert, the mask is
        // 5 and the key is 5 * 4 + 2 = 22. Moving the mask up two bits leaves room for 62 columns.
        const uint64_t key = (mask << 2) | static_cast<uint64_t>(mode);
        Statement &stmt = ex.cachedStatement(m_spec, key, [&] { return insertSql(mask, mode); });
        return ex.run(stmt, values);
    }

    // Must depend on nothing but the spec, the mask and the mode, because the cache key holds
    // nothing else. For columns id, name and age with key id, mask 5 and upsert, it gives columns
    // "id" and "age", two marks, then ON CONFLICT ("id") with both set from excluded; name is left
    // as it is on a clashing row.
    std::string insertSql(uint64_t mask, InsertMode mode) const
    {
        const auto &cols = columns();
        std::string names, marks, sets;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!(mask & (uint64_t(1) << i)))
                continue;
            const bool first = names.empty();
            names += (first ? "" : ", ") + quoted(cols[i].name);
            marks += first ? "?" : ", ?";
            sets += (first ? "" : ", ") + quoted(cols[i].name) + " = excluded." + quoted(cols[i].name);
        }
        std::string text = "INSERT INTO " + quoted(actualTableName());
        // An empty mask needs DEFAULT VALUES, as SQLite accepts no empty column list.
        text += names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")";
        // Without a conflict target this covers a clash with any unique key, the primary key
        // included.
        if (mode == InsertMode::doNothing)
            text += " ON CONFLICT DO NOTHING";
        // The target is the primary key alone, so a clash with another unique key still fails.
        // "excluded" is SQLite's name for the row that could not be inserted.
        if (mode == InsertMode::upsert && !sets.empty()) {
            std::string target;
            for (const auto &k : primaryKey())
                target += (target.empty() ? "" : ", ") + quoted(k);
            text += " ON CONFLICT (" + target + ") DO UPDATE SET " + sets;
        }
        return text;
    }

    const TableSpec<Rec, Comp> *m_spec;
};

} // namespace sql
