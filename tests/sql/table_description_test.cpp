/*
 * Checks the descriptions of tables and columns, and the records and change sets that go with
 * them, without opening a database. Tables are built with a null or dummy owner pointer, which is
 * enough for naming, validating, mapping and comparing. Generated SQL and messages are compared as
 * whole strings, so a changed space or comma fails a test. A change set tells an absent field from
 * one that is present but null, and validation, text forms and conversion from a record all depend
 * on that difference.
 */
#include "data/tables/app_settings_table.h"
#include "data/tables/parties_table.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using sql::ColumnDef;
using sql::ColumnKind;

namespace {

// Gives the bare column that the cases extend with builder calls such as defaultInt or refersTo.
// Unless nullable is passed, the SQL says NOT NULL.
ColumnDef column(const std::string &name, ColumnKind kind, bool nullable = false)
{
    ColumnDef c;
    c.name = name;
    c.field = sql::fieldNameOf(name);
    c.kind = kind;
    c.nullable = nullable;
    return c;
}

} // namespace

TEST(ColumnDefinition, SqlTextByKindDefaultAndConstraint)
{
    struct Case {
        ColumnDef def;
        std::string sql;
    };
    // The cases cover where the text is easy to get wrong: a whole real such as 18 is written
    // 18.0, a quote inside a text default is doubled, a flag gets a CHECK limiting it to 0 and 1,
    // an empty text default is still written out, and a reference without a delete action has no
    // ON DELETE part.
    const std::vector<Case> cases = {
        {column("id", ColumnKind::integer).autoIncrementKey(), R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"},
        {column("created_at", ColumnKind::dateTime).defaultNow(),
         R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
        {column("active", ColumnKind::flag).defaultFlag(true), R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)))"},
        {column("opening_balance", ColumnKind::real).defaultReal(0.0), R"("opening_balance" REAL NOT NULL DEFAULT 0.0)"},
        {column("rate", ColumnKind::real).defaultReal(18), R"("rate" REAL NOT NULL DEFAULT 18.0)"},
        {column("factor", ColumnKind::real).defaultReal(0.5), R"("factor" REAL NOT NULL DEFAULT 0.5)"},
        {column("sort_order", ColumnKind::integer).defaultInt(100), R"("sort_order" INTEGER NOT NULL DEFAULT 100)"},
        {column("note", ColumnKind::text).defaultText("it's"), R"("note" TEXT NOT NULL DEFAULT 'it''s')"},
        {column("memo", ColumnKind::text).defaultText(""), R"("memo" TEXT NOT NULL DEFAULT '')"},
        {column("phone", ColumnKind::text, true), R"("phone" TEXT NULL)"},
        {column("voucher_id", ColumnKind::integer, true).refersTo("vouchers", sql::OnDelete::cascade),
         R"("voucher_id" INTEGER NULL REFERENCES vouchers (id) ON DELETE CASCADE)"},
        {column("source_id", ColumnKind::integer, true).refersTo("vouchers", sql::OnDelete::setNull),
         R"("source_id" INTEGER NULL REFERENCES vouchers (id) ON DELETE SET NULL)"},
        {column("party_id", ColumnKind::integer).refersTo("parties"), R"("party_id" INTEGER NOT NULL REFERENCES parties (id))"},
        {column("item_id", ColumnKind::integer).refersTo("items", sql::OnDelete::restrict),
         R"("item_id" INTEGER NOT NULL REFERENCES items (id) ON DELETE RESTRICT)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.def.sqlDefinition(), c.sql);
}

// The two tables state their key differently. SQLite takes AUTOINCREMENT only directly after
// PRIMARY KEY in the column itself, so parties has no separate key clause, while the text key of
// app_settings is listed after the columns.
TEST(TableDescription, CreateStatements)
{
    EXPECT_EQ(PartiesTable::description().createTableSql(),
              R"(CREATE TABLE IF NOT EXISTS "parties" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "phone" TEXT NULL, "gstin" TEXT NULL, "address" TEXT NULL, "state_code" TEXT NULL, "type" TEXT NOT NULL DEFAULT 'customer', "opening_balance" REAL NOT NULL DEFAULT 0.0, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)));)");
    EXPECT_EQ(AppSettingsTable::description().createTableSql(),
              R"(CREATE TABLE IF NOT EXISTS "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));)");
}

TEST(TableDescription, NamesKeysAndFields)
{
    const PartiesTable parties(nullptr);
    EXPECT_EQ(parties.actualTableName(), "parties");
    EXPECT_EQ(parties.primaryKey(), std::vector<std::string>{"id"});
    EXPECT_TRUE(parties.uniqueKeys().empty());
    // Columns keep the order of the CREATE TABLE text, counted from 0: id, name, phone, gstin,
    // address, state_code. The field name is the camel-case form of the column name.
    EXPECT_EQ(parties.columns()[5].field, "stateCode");
    EXPECT_EQ(AppSettingsTable(nullptr).primaryKey(), std::vector<std::string>{"key"});
}

TEST(Validation, FailuresAndMessages)
{
    const PartiesTable parties(nullptr);
    // expected is the complete list of failures, so an empty one means that the changes are valid;
    // what is printed when a case fails.
    struct Case {
        const char *what;
        PartiesChanges changes;
        bool inserting;
        std::vector<sql::ValidationFailure> expected;
    };
    const QString long121(121, 'a');
    // A missing name counts only when inserting, since an update may leave fields alone. A null
    // gstin skips the length check, but an empty one is a text of length 0 and fails the minimum
    // of 15. Both limits are inclusive: 120 characters pass for a name and 121 do not. In the
    // emoji case 119 + 2 = 121, one too many.
    const std::vector<Case> cases = {
        {"missing name on insert", PartiesChanges{}, true, {{"name", "This value was required, but isn't present"}}},
        {"missing name on update", PartiesChanges{}, false, {}},
        {"empty name", PartiesChanges::insert(""), true, {{"name", "Must at least be 1 characters long."}}},
        {"name of 121", PartiesChanges::insert(long121), true, {{"name", "Must at most be 120 characters long."}}},
        {"name of 120", PartiesChanges::insert(QString(120, 'a')), true, {}},
        {"null gstin", PartiesChanges::insert("A", {.gstin = std::nullopt}), true, {}},
        {"gstin of 14", PartiesChanges::insert("A", {.gstin = QString(14, '1')}), true,
         {{"gstin", "Must at least be 15 characters long."}}},
        {"gstin of 16", PartiesChanges::insert("A", {.gstin = QString(16, '1')}), true,
         {{"gstin", "Must at most be 15 characters long."}}},
        {"empty gstin", PartiesChanges::insert("A", {.gstin = QString()}), true,
         {{"gstin", "Must at least be 15 characters long."}}},
        {"gstin of 15", PartiesChanges::insert("A", {.gstin = QString(15, '1')}), true, {}},
        // Lengths count UTF-16 units: one emoji outside the BMP is two.
        {"surrogate pair counts two", PartiesChanges::insert(QString(119, 'a') + QString::fromUtf8("😀")), true,
         {{"name", "Must at most be 120 characters long."}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parties.validateIntegrity(c.changes, c.inserting), c.expected) << c.what;

    // Built by hand because AppSettingsChanges::insert takes both key and value and so cannot
    // leave one out.
    AppSettingsChanges noValue;
    noValue.key = "k";
    EXPECT_EQ(AppSettingsTable(nullptr).validateIntegrity(noValue, true),
              (std::vector<sql::ValidationFailure>{{"value", "This value was required, but isn't present"}}));
}

TEST(TextForms, RecordAndChangeSet)
{
    // The time zone is fixed, so the +05:30 in the expected text does not depend on the machine's
    // own zone. Optional fields not named here are empty and print as null.
    Party p{.id = 7, .name = "Acme", .type = "customer", .openingBalance = 12.5,
            .createdAt = QDateTime(QDate(2024, 4, 1), QTime(10, 0), QTimeZone("Asia/Kolkata"))};
    EXPECT_EQ(p.toString(), "Party(id: 7, name: Acme, phone: null, gstin: null, address: null, stateCode: null, "
                            "type: customer, openingBalance: 12.5, createdAt: 2024-04-01T10:00:00+05:30)");
    // phone is given as null and prints Value(null); the fields not given print Value.absent().
    const auto c = PartiesChanges::insert("Acme", {.phone = std::nullopt});
    EXPECT_EQ(c.toString(), "PartiesChanges(id: Value.absent(), name: Value(Acme), phone: Value(null), "
                            "gstin: Value.absent(), address: Value.absent(), stateCode: Value.absent(), "
                            "type: Value.absent(), openingBalance: Value.absent(), createdAt: Value.absent())");
    // The change set also carries a rowid, which is not among the table's declared columns.
    EXPECT_EQ(AppSettingsChanges::insert("k", "v").toString(),
              "AppSettingsChanges(key: Value(k), value: Value(v), rowid: Value.absent())");
}

TEST(TextForms, InvalidDataMessageIsExact)
{
    const PartiesTable parties(nullptr);
    try {
        // Two faults at once, the missing name and the short gstin. Both must be listed, in column
        // order, each on its own line and with a line break after the last.
        parties.throwIfInvalid(PartiesChanges{.gstin = QString("X")}, true);
        // Without this the test would pass silently if nothing were thrown.
        FAIL() << "expected an error";
    } catch (const sql::InvalidDataError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Sorry, PartiesChanges(id: Value.absent(), name: Value.absent(), phone: Value.absent(), "
                  "gstin: Value(X), address: Value.absent(), stateCode: Value.absent(), type: Value.absent(), "
                  "openingBalance: Value.absent(), createdAt: Value.absent()) cannot be used for that because: \n"
                  "• name: This value was required, but isn't present\n"
                  "• gstin: Must at least be 15 characters long.\n");
    }
}

TEST(Records, EqualityHashAndChanges)
{
    const Party a{.id = 1, .name = "A", .phone = QString("9"), .type = "both"};
    Party b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.phone = std::nullopt;
    EXPECT_NE(a, b);
    // NaN is not equal to itself, so two records that match in everything else still compare as
    // different.
    Party nanA = a, nanB = a;
    nanA.openingBalance = nanB.openingBalance = std::nan("");
    EXPECT_NE(nanA, nanB);

    // A record's null becomes a present null, not an absent field, so writing these changes back
    // would clear the phone instead of leaving the old one.
    const PartiesChanges c = b.toChanges();
    EXPECT_TRUE(c.phone.present());
    EXPECT_EQ(c.phone.value(), std::nullopt);
    EXPECT_EQ(c.id.value(), 1);
}

TEST(Records, MapReadsByNameAndPrefix)
{
    const PartiesTable parties(nullptr);
    // The names are held through a shared pointer, apart from the values, and match them by
    // position. The "p." before each is what the prefix passed to map has to find.
    auto names = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "p.id", "p.name", "p.phone", "p.gstin", "p.address", "p.state_code", "p.type", "p.opening_balance",
        "p.created_at"});
    // std::monostate stands for SQL NULL. The last value, -1, is a valid time one second before
    // the epoch and must not be taken for a missing one.
    const sql::Row row(names, {int64_t(3), QString("Acme"), std::monostate{}, std::monostate{}, std::monostate{},
                               QString("27"), QString("supplier"), 10.0, int64_t(-1)});
    const Party p = parties.map(row, "p");
    EXPECT_EQ(p.id, 3);
    EXPECT_EQ(p.stateCode, QString("27"));
    EXPECT_EQ(p.createdAt.toSecsSinceEpoch(), -1);
    EXPECT_EQ(p.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_THROW(parties.map(row), std::runtime_error); // unprefixed names are not there

    auto plain = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "id", "name", "phone", "gstin", "address", "state_code", "type", "opening_balance", "created_at"});
    // The names are right here, but name is NULL in a NOT NULL column: map has to throw instead of
    // returning a record with an empty name.
    const sql::Row nullName(plain, {int64_t(3), std::monostate{}, std::monostate{}, std::monostate{},
                                    std::monostate{}, std::monostate{}, QString("customer"), 0.0, int64_t(0)});
    EXPECT_THROW(parties.map(nullName), std::runtime_error);
}

TEST(Records, DateTimesRoundDownToTheSecond)
{
    const QTimeZone ist("Asia/Kolkata");
    struct Case {
        QDateTime in;
        int64_t stored;
    };
    // Rounding goes down, not towards zero, which matters before the epoch: -1 ms becomes -1 where
    // integer division would give 0, and -1001 ms becomes -2. Exactly -1000 ms stays at -1, and
    // 999 ms drops to 0.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2024, 4, 1), QTime(10, 0, 0, 900), ist), QDateTime(QDate(2024, 4, 1), QTime(10, 0), ist).toSecsSinceEpoch()},
        {QDateTime::fromMSecsSinceEpoch(-1), -1},
        {QDateTime::fromMSecsSinceEpoch(-1000), -1},
        {QDateTime::fromMSecsSinceEpoch(-1001), -2},
        {QDateTime::fromMSecsSinceEpoch(999), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sql::toEpochSeconds(c.in), c.stored) << c.in.toMSecsSinceEpoch();
    // The result is in local time, so the 10:00 below holds when the process runs in a zone that
    // is at UTC+05:30 on that date.
    const QDateTime back = sql::fromEpochSeconds(cases[0].stored);
    EXPECT_EQ(back.time(), QTime(10, 0));
    EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
}

TEST(TableDescription, EqualityFollowsDatabaseAndAlias)
{
    // Only the addresses matter: two ints serve as two different databases.
    int dbA = 0, dbB = 0;
    const PartiesTable one(&dbA), two(&dbA), other(&dbB);
    EXPECT_TRUE(one == two);
    EXPECT_EQ(one.hash(), two.hash());
    EXPECT_FALSE(one == other);
    // The alias changes the name used in a query but not the table behind it, and equality takes
    // it into account. In an SQLite upsert, excluded names the row that could not be inserted.
    const auto excluded = one.createAlias("excluded");
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(excluded.actualTableName(), "parties");
    EXPECT_FALSE(one == excluded);
    // The cast compares through the common base, where two different tables of the same database
    // must still be unequal.
    EXPECT_FALSE(static_cast<const sql::TableInfo &>(one) == AppSettingsTable(&dbA));
}
