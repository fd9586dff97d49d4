/*
 * Upgrades files of earlier versions to the current schema and checks the result, including
 * upgrades that stop midway. A test writes a fixture of some version, adds rows through a plain
 * connection, lets AppDatabase open the file, and reads schema and rows back through a plain
 * connection again. The upgrade runs with the first statement after the opening, so hooks and
 * observers that record or break it have to be installed before that. Whole schemas are compared
 * as sets of text lines against those of a newly made file, and query results as strings. A failed
 * opening must leave the stored version as it was, so that the next one can start over.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/schema_fixture.h"
#include "data/database/store/schema_upgrade.h"
#include "data/database/items/stock_queries_worker.h"
#include "support/opening_statements.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace schema_upgrade_test {

namespace {

// Runs f on a plain connection: the file is read or written as it is, never created or upgraded.
template <class F> auto onFile(const QString &path, F f)
{
    // The connection lasts for this one call. Its result is handed on after the connection has
    // gone, so f must return data of its own and nothing that still refers to the connection.
    sql::Connection raw(path);
    return raw.runSync(std::move(f));
}

// The version stamped in the file, which decides the steps an opening runs. A fresh plain
// connection reads it, so the value is what was stored and not what some AppDatabase object
// believes.
int storedVersion(const QString &path)
{
    return onFile(path, [](sql::Executor &ex) { return int(std::get<int64_t>(ex.scalar("PRAGMA user_version"))); });
}

// An exception from writeSchemaFixture passes through to the caller; the fixture test relies on
// this for the versions it refuses.
void writeFixture(const QString &path, int version)
{
    onFile(path, [&](sql::Executor &ex) { writeSchemaFixture(ex, version); });
}

// Builds a hook that stops the upgrade just before one action of one step, both given by number,
// with actions counted from 0. For example, failAt(13, 0) lets step 12 finish and stops before
// anything of step 13 is done.
UpgradeActionHook failAt(int failingStep, int failingAction)
{
    // The two numbers are captured by value because the hook is called long after this function
    // has returned.
    return [=](int step, int action) {
        if (step == failingStep && action == failingAction)
            throw std::runtime_error("injected failure at step " + std::to_string(step));
    };
}

// What to install before the first statement. An empty function means that nothing is installed,
// so a test names only the one it needs.
struct OpeningOptions
{
    UpgradeActionHook hook = {};
    std::function<void(const std::string &)> observer = {};
};

// Opens the file as a company file by a first statement. Returns the error the opening failed with (after
// checking that a later statement fails with the same one), or "" when it succeeded.
std::string openCompany(const QString &path, const OpeningOptions &options = {})
{
    auto db = AppDatabase::open(path);
    // Hook and observer must be in place before the first statement, because that statement sets
    // off the upgrade. Installed later, they would miss it.
    if (options.hook)
        db->setUpgradeHook(options.hook);
    if (options.observer)
        db->connection().setStatementObserver(options.observer);
    std::string error;
    try {
        // The statement itself is trivial; what counts is the work done before it. An exception
        // from any upgrade step surfaces here.
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    } catch (const std::exception &e) {
        // The text is copied because e ends with this block, while the error is still needed for
        // the comparison and as the return value.
        error = e.what();
        std::string again;
        try {
            // If this statement went through, again would stay empty and the comparison below
            // would fail. So the check covers both a database that wrongly becomes usable after a
            // failed upgrade and one that reports a different error the second time.
            db->runSync([](sql::Executor &ex) { return ex.select("SELECT count(*) FROM parties"); });
        } catch (const std::exception &later) {
            again = later.what();
        }
        EXPECT_EQ(again, error) << "a later statement must fail with the opening's error";
    }
    // Reached after a failure as well, so the tests can go on to read the file or open it once
    // more.
    db->close();
    return error;
}

// Collects the statements an opening runs, in order. The observer holds a reference to the local
// list, which is fine because openCompany closes the database before it returns. An opening that
// fails is reported here as a test failure.
std::vector<std::string> statementsOfOpening(const QString &path)
{
    std::vector<std::string> seen;
    EXPECT_EQ(openCompany(path, {.observer = [&](const std::string &s) { seen.push_back(s); }}), "");
    return seen;
}

// The schema of a file as a set of lines: tables, columns by name, type, nullability, default, key and flag
// check, foreign keys with their delete rules, unique keys and the named indexes. Columns that ALTER TABLE
// added stand at the end of their table, so positions are left out.
std::set<std::string> schemaOf(const QString &path)
{
    // Each fact becomes one line of text, so two schemas can be compared as sets and a difference
    // names the exact column, key or index. Comparing the stored CREATE text would not work for
    // upgraded files, as ALTER TABLE leaves it different from that of a new file.
    return onFile(path, [](sql::Executor &ex) {
        std::set<std::string> lines;
        for (const sql::Row &t : ex.select("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite_%'")) {
            const QString table = t.textValue("name");
            const std::string name = table.toStdString();
            const std::string createText = t.textValue("sql").toStdString();
            lines.insert("table " + name);
            for (const sql::Row &c :
                 ex.select("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table})) {
                const std::string column = c.textValue("name").toStdString();
                const bool flagCheck = createText.find("CHECK (\"" + column + "\" IN (0, 1))") != std::string::npos;
                lines.insert("column " + name + "." + column + " " + c.textValue("type").toStdString() +
                             " notnull=" + sql::describe(c["notnull"]) + " default=" + sql::describe(c["dflt_value"]) +
                             " pk=" + sql::describe(c["pk"]) + (flagCheck ? " check01" : ""));
            }
            for (const sql::Row &k :
                 ex.select("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(?)", {table}))
                lines.insert("fk " + name + "." + k.textValue("from").toStdString() + " -> " +
                             k.textValue("table").toStdString() + "(" + k.textValue("to").toStdString() + ") " +
                             k.textValue("on_delete").toStdString());
            // Origin 'u' picks the indexes that come from UNIQUE constraints. Their names are
            // generated by SQLite, so the line is built from the columns instead, such as "unique
            // item_variants(item_id,color,size)". Primary keys are already covered by the pk value
            // of their columns.
            for (const sql::Row &u : ex.select("SELECT name FROM pragma_index_list(?) WHERE origin = 'u'", {table})) {
                std::string columns;
                // Sorted by position in the index, since the column order is part of what the
                // index is.
                for (const sql::Row &c :
                     ex.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {u.textValue("name")}))
                    columns += (columns.empty() ? "" : ",") + c.textValue("name").toStdString();
                lines.insert("unique " + name + "(" + columns + ")");
            }
        }
        // The indexes with names of their own, aux_ ones included. The line holds name, table and
        // columns but not a WHERE clause, so a changed condition of a partial index would not show
        // up in this comparison.
        for (const sql::Row &i : ex.select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                                           "AND name NOT LIKE 'sqlite_%'")) {
            std::string columns;
            for (const sql::Row &c : ex.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {i["name"]}))
                columns += (columns.empty() ? "" : ",") + c.textValue("name").toStdString();
            lines.insert("index " + i.textValue("name").toStdString() + " on " + i.textValue("tbl_name").toStdString() +
                         "(" + columns + ")");
        }
        return lines;
    });
}

// The schema every upgrade is measured against, taken from a file the program makes from nothing.
// It is worked out on the first call and kept for the rest of the run, because many tests ask for
// it again and again.
const std::set<std::string> &freshSchema()
{
    static const std::set<std::string> schema = [] {
        testsupport::TempDatabase t;
        // Without a first statement the file would have no tables, and the expected schema would
        // be empty.
        t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        t.db().close();
        return schemaOf(t.path());
    }();
    return schema;
}

// The lines one schema lacks or has beyond the other; empty when they are the same.
std::string schemaDifference(const std::set<std::string> &actual, const std::set<std::string> &expected)
{
    // Returns readable text instead of true or false, so that comparing it with "" prints the
    // differing lines. A file without one index gives, for example, "missing: index
    // idx_bom_lines_bom_id on bom_lines(bom_id)". A changed column shows up twice, once as missing
    // and once as extra.
    std::string out;
    for (const auto &line : expected)
        if (!actual.contains(line))
            out += "missing: " + line + "\n";
    for (const auto &line : actual)
        if (!expected.contains(line))
            out += "extra: " + line + "\n";
    return out;
}

// Runs a query on the file and turns every cell into text, so that expected rows can be written as
// plain string lists. The query needs an ORDER BY wherever more than one row is expected, since
// the rows are compared in sequence.
std::vector<std::vector<std::string>> rowsOf(const QString &path, const std::string &query)
{
    return onFile(path, [&](sql::Executor &ex) {
        std::vector<std::vector<std::string>> out;
        for (const sql::Row &row : ex.select(query)) {
            std::vector<std::string> cells;
            for (size_t i = 0; i < row.size(); ++i) {
                const sql::SqlValue &v = row.at(i);
                // Text is taken over as it is, and other values go through sql::describe, which
                // writes whole REAL values without a fraction: the tests expect "25" for 25.0. A
                // stored text 'NULL' could not be told from a real NULL.
                cells.push_back(sql::isNull(v)                       ? "NULL"
                                : std::holds_alternative<QString>(v) ? std::get<QString>(v).toStdString()
                                                                     : sql::describe(v));
            }
            out.push_back(cells);
        }
        return out;
    });
}

// Each account with its group written out as the group's type and name (NULL without a group).
const char *const kAccountsWithGroups = "SELECT a.code, a.name, a.system_key, g.type, g.name FROM accounts a "
                                        "LEFT JOIN account_groups g ON g.id = a.group_id ORDER BY a.code";
// Has no DISTINCT on purpose of the tests: if an upgrade made the same root group twice, the pair
// would be listed twice and the comparison would fail.
const char *const kRootGroups = "SELECT type, name FROM account_groups WHERE parent_id IS NULL ORDER BY type, name";

// A company file's path in a fresh temporary folder, removed afterwards.
class FileInFolder
{
    // Must stay declared before path. Members are initialised in the order of their declaration,
    // and path is built from this folder's location.
    QTemporaryDir m_dir;

public:
    const QString path = m_dir.filePath("company/varnelo.sqlite");
};

} // namespace

// Checks the fixtures themselves, because the upgrade tests prove nothing if a file of an old
// version already contains what a later step should add. Many cases come in pairs of neighbouring
// versions, which pins the step: idx_vouchers_type_date is absent at 8 and present at 9.
TEST(SchemaFixture, HoldsWhatEachVersionHad)
{
    // "table", "table.column" or an index name, and whether a file of that version has it.
    const struct
    {
        int version = 0;
        const char *what = "";
        bool present = false;
    } cases[] = {
        {1, "parties.created_at", true},
        {1, "items.name", true},
        {1, "vouchers.created_by", false},
        {1, "voucher_lines.unit_code", false},
        {1, "users", false},
        {2, "users", true},
        {2, "vouchers.created_by", true},
        {2, "vouchers.account_id", false},
        {5, "accounts.is_bank_account", false},
        {10, "accounts.is_bank_account", true},
        {11, "account_groups", false},
        {11, "accounts.group_id", false},
        {12, "accounts.group_id", true},
        {8, "idx_vouchers_type_date", false},
        {9, "idx_vouchers_type_date", true},
        {12, "idx_bom_lines_bom_id", false},
        {13, "idx_bom_lines_bom_id", true},
        {16, "bill_of_materials.default_labour_cost", false},
        {17, "bill_of_materials.default_labour_cost", true},
        {19, "items.code", false},
        {20, "items.code", true},
        {20, "voucher_credit_adjustments", false},
        {21, "production_lines.item_variant_id", false},
    };
    // Keeps the schema of each version, so a fixture is written once however many cases name its
    // version.
    std::map<int, std::set<std::string>> schemas;
    for (const auto &c : cases) {
        if (!schemas.contains(c.version)) {
            FileInFolder file;
            writeFixture(file.path, c.version);
            EXPECT_EQ(storedVersion(file.path), c.version);
            schemas[c.version] = schemaOf(file.path);
        }
        const std::string what = c.what;
        const auto &schema = schemas[c.version];
        // The three kinds of line are tried in turn. A table line ends with the name and must
        // match as a whole; in column and index lines the name is followed by a space, which is
        // part of the match so that a longer name with the same beginning does not count.
        // "idx_bom_lines_bom_id" at version 13 is found through "index idx_bom_lines_bom_id on
        // bom_lines(bom_id)".
        const bool present = std::any_of(schema.begin(), schema.end(), [&](const std::string &line) {
            return line == "table " + what || line.starts_with("column " + what + " ") ||
                   line.starts_with("index " + what + " ");
        });
        EXPECT_EQ(present, c.present) << "version " << c.version << ": " << what;
    }

    FileInFolder first;
    // The cases above look only for chosen names. The full list for version 1 also catches a table
    // that should not be there.
    writeFixture(first.path, 1);
    EXPECT_EQ(rowsOf(first.path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY name"),
              (std::vector<std::vector<std::string>>{
                  {"app_settings"}, {"items"}, {"parties"}, {"voucher_lines"}, {"vouchers"}}));
    // A column a step added stands after the ones its table was made with, as ALTER TABLE left it.
    FileInFolder twelve;
    writeFixture(twelve.path, 12);
    // The highest cid is the last column. In a new file group_id stands in the middle of accounts,
    // before system_key, so finding it at the end shows that the fixture copies the layout of an
    // upgraded file.
    EXPECT_EQ(rowsOf(twelve.path, "SELECT name FROM pragma_table_info('accounts') ORDER BY cid DESC LIMIT 1"),
              (std::vector<std::vector<std::string>>{{"group_id"}}));

    // Both ends of the range are refused: there is no version 0 to write, and a file of the
    // current version has to be made by the program itself.
    for (int version : {0, AppDatabase::kSchemaVersion}) {
        FileInFolder file;
        EXPECT_THROW(writeFixture(file.path, version), std::invalid_argument) << version;
    }
}

// Takes a file of each earlier version through one opening and compares the result with a new
// file, down to defaults, delete rules and indexes.
TEST(SchemaUpgrade, EveryEarlierVersionEndsWithTheCurrentSchema)
{
    // The format's tables; the program's own derived tables (aux_) are compared below with the rest.
    ASSERT_EQ(std::count_if(freshSchema().begin(), freshSchema().end(),
                            [](const std::string &l) { return l.starts_with("table ") && !l.starts_with("table aux_"); }),
              29);
    // The two counts test the yardstick. If the schema of a new file came out empty or short, an
    // equally short upgraded file would pass the comparison in the loop.
    ASSERT_EQ(std::count_if(freshSchema().begin(), freshSchema().end(),
                            [](const std::string &l) { return l.starts_with("index idx_"); }),
              23);
    // Starts at 1, the first version a fixture can be written for, and ends just before the
    // current one.
    for (int version = 1; version < AppDatabase::kSchemaVersion; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        FileInFolder file;
        writeFixture(file.path, version);
        ASSERT_EQ(openCompany(file.path), "");
        EXPECT_EQ(storedVersion(file.path), AppDatabase::kSchemaVersion);
        EXPECT_EQ(schemaDifference(schemaOf(file.path), freshSchema()), "");
        // A second opening finds nothing to do: the first one's writes, the version's stamp among them, kept the
        // change stamp's chain.
        testsupport::expectOpeningWroteNothing(statementsOfOpening(file.path));
    }
}

// Records which steps the hook is called for and compares them with an unbroken run from the step
// after the stored version to the current one. A file that is already current must call the hook
// for no step.
TEST(SchemaUpgrade, RunsOnlyTheStepsAboveTheStoredVersion)
{
    const struct
    {
        int stored = 0;
        int firstStep = 0; // 0: none
    } cases[] = {{1, 2}, {5, 6}, {12, 13}, {20, 21}, {AppDatabase::kSchemaVersion - 1, AppDatabase::kSchemaVersion}, {AppDatabase::kSchemaVersion, 0}};
    // The current version cannot be written as a fixture, so that file is made by an ordinary
    // opening. The recorded opening is then its second.
    for (const auto &c : cases) {
        FileInFolder file;
        if (c.stored < AppDatabase::kSchemaVersion)
            writeFixture(file.path, c.stored);
        else
            ASSERT_EQ(openCompany(file.path), "");
        std::vector<int> steps;
        // The hook is called for single actions, so a step with several of them reports the same
        // number repeatedly; only a change of number is kept. A step that ran a second time after
        // another one would still appear twice.
        const auto record = [&](int step, int) {
            if (steps.empty() || steps.back() != step)
                steps.push_back(step);
        };
        ASSERT_EQ(openCompany(file.path, {.hook = record}), "");
        std::vector<int> expected;
        // The test of firstStep in the condition keeps the list empty for the value 0. Without it
        // the loop would begin at step 0 and expect every step.
        for (int step = c.firstStep; c.firstStep && step <= AppDatabase::kSchemaVersion; ++step)
            expected.push_back(step);
        EXPECT_EQ(steps, expected) << "stored version " << c.stored;
        EXPECT_EQ(storedVersion(file.path), AppDatabase::kSchemaVersion);
    }
}

// A newer program's file must come through an opening by this one byte for byte: no stamp, no index, no
// journal left behind, and a sentence that says why.
TEST(SchemaUpgrade, AFileOfANewerVersionIsRefusedBeforeAnythingIsWritten)
{
    // One version just above the current one and one far above it, so that the refusal does not
    // depend on the distance.
    for (int stored : {AppDatabase::kSchemaVersion + 1, 99}) {
        FileInFolder file;
        ASSERT_EQ(openCompany(file.path), "");
        // The file is given something an opening might want to repair: an index of the format is
        // dropped before the version is raised. If the program created indexes before looking at
        // the version, the bytes compared below would differ.
        onFile(file.path, [&](sql::Executor &ex) {
            ex.execute("DROP INDEX IF EXISTS idx_vouchers_type_date");
            ex.execute("PRAGMA user_version = " + std::to_string(stored));
        });
        QFile before(file.path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        // The names of all files in the folder, taken before the opening. A journal or other
        // companion file left behind would lengthen the second listing.
        const QStringList siblings = QFileInfo(file.path).dir().entryList(QDir::Files);

        std::vector<int> steps;
        // Refusal has to come before the first step, so the hook only records and the list must
        // remain empty.
        const std::string error =
            openCompany(file.path, {.hook = [&](int step, int) { steps.push_back(step); }});
        EXPECT_EQ(error, sql::NewerFileVersion::kMessage) << stored;
        EXPECT_TRUE(steps.empty());
        QFile after(file.path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << stored;
        EXPECT_EQ(QFileInfo(file.path).dir().entryList(QDir::Files), siblings);
        // Read last because it opens the file with a connection of its own; the bytes and the
        // folder listing are compared before that.
        EXPECT_EQ(storedVersion(file.path), stored);
    }
}

// Follows the step that turns the group name written in each account into a row of account_groups
// with a reference to it. The same accounts are upgraded without trouble and with a stop at three
// places, and all four runs must end with the same accounts and groups.
TEST(SchemaUpgrade, GroupBackfillMakesOneRootGroupPerTypeAndNameAndSurvivesARestart)
{
    // A name this long has to arrive in account_groups uncut.
    const std::string longName(100, 'x');
    // The rows show the rules. "Cash" and "Cash " differ by a trailing space and get separate
    // groups, while 1000 and 1002 share one. A name of spaces only, or none at all, gives no
    // group. "Sales" exists once as income and once as expense. The four rows from 4050 on, except
    // none of the test's own, are accounts the upgrade adds.
    const std::vector<std::vector<std::string>> expectedAccounts = {
        {"1000", "Cash in Hand", "NULL", "asset", "Cash"},
        {"1001", "Petty Cash", "NULL", "asset", "Cash "},
        {"1002", "Float", "NULL", "asset", "Cash"},
        {"2000", "Blank Group", "NULL", "NULL", "NULL"},
        {"2001", "No Group", "NULL", "NULL", "NULL"},
        {"3000", "Sales", "sales", "income", "Sales"},
        {"3001", "Cost of Sales", "NULL", "expense", "Sales"},
        {"4000", "Long Group", "NULL", "expense", longName},
        {"4050", "Sales Return", "sales_return", "income", "Direct Income"},
        {"5050", "Purchase Return", "purchase_return", "expense", "Direct Expenses"},
        {"5200", "Direct Labour (Manufacturing)", "direct_labour", "expense", "Direct Expenses"},
        {"5210", "Factory Overheads", "factory_overheads", "expense", "Direct Expenses"},
    };
    // Seven groups: five from the names in the test's accounts, and Direct Expenses and Direct
    // Income, which come with the added accounts. Direct Expenses appears once although three
    // accounts use it.
    const std::vector<std::vector<std::string>> expectedGroups = {
        {"asset", "Cash"},    {"asset", "Cash "},    {"expense", "Direct Expenses"},
        {"expense", "Sales"}, {"expense", longName}, {"income", "Direct Income"},
        {"income", "Sales"},
    };

    // Where the first opening of a version-11 file stops; the next opening starts over from version 11.
    int groupUpdates = 0;
    const struct
    {
        const char *name = "";
        OpeningOptions failure;
    } cases[] = {
        {"no failure", {}},
        {"after step 12", {.hook = failAt(13, 0)}},
        {"in step 15", {.hook = failAt(15, 0)}},
        {"halfway through the group backfill",
         {.observer =
              [&](const std::string &statement) {
                  // Throws at the second account that is being given its group, so the first has
                  // already been handled. The next opening must neither lose that account's group
                  // nor make it twice.
                  if (statement.starts_with("UPDATE \"accounts\" SET \"group_id\"") && ++groupUpdates == 2)
                      throw std::runtime_error("injected failure in the group backfill");
              }}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FileInFolder file;
        writeFixture(file.path, 11);
        onFile(file.path, [&](sql::Executor &ex) {
            // The columns are code, name, type, group_name and system_key, in the order of the
            // INSERT below; {} stands for NULL.
            const std::vector<std::vector<sql::SqlValue>> accounts = {
                {QString("1000"), QString("Cash in Hand"), QString("asset"), QString("Cash"), {}},
                {QString("1001"), QString("Petty Cash"), QString("asset"), QString("Cash "), {}},
                {QString("1002"), QString("Float"), QString("asset"), QString("Cash"), {}},
                {QString("2000"), QString("Blank Group"), QString("asset"), QString("   "), {}},
                {QString("2001"), QString("No Group"), QString("asset"), {}, {}},
                {QString("3000"), QString("Sales"), QString("income"), QString("Sales"), QString("sales")},
                {QString("3001"), QString("Cost of Sales"), QString("expense"), QString("Sales"), {}},
                {QString("4000"), QString("Long Group"), QString("expense"), QString::fromStdString(longName), {}},
            };
            for (const auto &a : accounts)
                ex.execute("INSERT INTO accounts (code, name, type, group_name, system_key) VALUES (?, ?, ?, ?, ?)", a);
        });
        // The counter is shared by all cases through the observer's reference, so it starts again
        // at 0 for each file.
        groupUpdates = 0;
        if (c.failure.hook || c.failure.observer) {
            EXPECT_NE(openCompany(file.path, c.failure), "");
            // The version must still be 11, even when step 12 had finished, as in the case that
            // stops before step 13. This is what makes the next opening begin again with step 12.
            EXPECT_EQ(storedVersion(file.path), 11);
        }
        ASSERT_EQ(openCompany(file.path), "");
        EXPECT_EQ(storedVersion(file.path), AppDatabase::kSchemaVersion);
        EXPECT_EQ(rowsOf(file.path, kAccountsWithGroups), expectedAccounts);
        EXPECT_EQ(rowsOf(file.path, kRootGroups), expectedGroups);
        // The previous query shows only root groups. The total count makes sure that no further
        // group was made below another one.
        EXPECT_EQ(rowsOf(file.path, "SELECT count(*) FROM account_groups"),
                  (std::vector<std::vector<std::string>>{{std::to_string(expectedGroups.size())}}));
        EXPECT_EQ(schemaDifference(schemaOf(file.path), freshSchema()), "");
    }
}

// For each step, stops the upgrade when all but the step's last action are done, then opens the
// file again. The repeated run meets whatever the first one left, and must end with the same
// schema and no doubled rows.
TEST(SchemaUpgrade, EveryStepRunsAgainCleanlyAfterStoppingBeforeItsLastAction)
{
    for (const UpgradeStep &step : upgradeSteps()) {
        // Actions count from 0, so the last one is the size minus one. This expects at least one
        // action in a step: with none, the number would be -1, the hook would have nothing to
        // match, and the opening would not fail as the test requires.
        const int lastAction = static_cast<int>(step.actions.size()) - 1;
        // The version a file has just before this step. The lowest step must therefore be 2, as no
        // fixture exists for version 0.
        const int stored = step.version - 1;
        SCOPED_TRACE("step " + std::to_string(step.version) + " action " + std::to_string(lastAction));
        FileInFolder file;
        writeFixture(file.path, stored);
        // The statements name only columns that a version 1 file already has, because the same
        // rows go into fixtures of all versions.
        onFile(file.path, [](sql::Executor &ex) {
            ex.execute("INSERT INTO items (name, unit) VALUES ('Rice', 'KG')");
            ex.execute("INSERT INTO vouchers (type, number, date, total) VALUES ('sale', 1, 0, 100.0)");
            ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, taxable_value, line_total) "
                       "VALUES (1, 1, 4.0, 25.0, 100.0, 100.0)");
        });
        EXPECT_NE(openCompany(file.path, {.hook = failAt(step.version, lastAction)}), "");
        EXPECT_EQ(storedVersion(file.path), stored);
        ASSERT_EQ(openCompany(file.path), "");
        EXPECT_EQ(schemaDifference(schemaOf(file.path), freshSchema()), "");

        // The accounts expected depend on the steps that still run. Files that pass step 13 get
        // 5200 and 5210, and those that pass step 14 get 4050 and 5050. So a start at step 13 or
        // lower gives all four, a start at 14 gives two, and a later start gives none, since the
        // fixtures contain no accounts.
        std::vector<std::vector<std::string>> seeded;
        if (step.version <= 13)
            seeded = {{"4050"}, {"5050"}, {"5200"}, {"5210"}};
        else if (step.version == 14)
            seeded = {{"4050"}, {"5050"}};
        EXPECT_EQ(rowsOf(file.path, "SELECT code FROM accounts ORDER BY code"), seeded);
        // Lists each pair of type and name that occurs more than once; a group made again by the
        // repeated run would appear here.
        EXPECT_EQ(rowsOf(file.path, "SELECT type, name FROM account_groups GROUP BY type, name HAVING count(*) > 1"),
                  (std::vector<std::vector<std::string>>{}));
        // Only files that pass step 8 have their voucher lines filled in. The line of 4.0 takes
        // the unit KG from its item, the factor 1 and a base quantity of 4 × 1 = 4.
        if (step.version <= 8) {
            EXPECT_EQ(rowsOf(file.path, "SELECT unit_code, unit_factor, base_qty FROM voucher_lines"),
                      (std::vector<std::vector<std::string>>{{"KG", "1", "4"}}));
        }
    }
}

// The accounts that the upgrade adds must respect what the user's file already holds: a code in
// use is left alone, and an existing group is used before a new one is made.
TEST(SchemaUpgrade, SeedsKeepAnExistingCodeAndTakeTheOldestRootGroup)
{
    FileInFolder file;
    writeFixture(file.path, 12);
    onFile(file.path, [](sql::Executor &ex) {
        ex.executeScript("INSERT INTO account_groups (id, name, type, parent_id) VALUES "
                         "(1, 'Expenses', 'expense', NULL), "
                         "(2, 'Direct Expenses', 'expense', 1), "    // not a root group
                         "(3, 'Direct Expenses', 'expense', NULL), " // the oldest root group of the name
                         "(4, 'Direct Expenses', 'expense', NULL), "
                         "(5, 'Direct Expenses', 'income', NULL);"
                         "INSERT INTO accounts (code, name, type) VALUES ('5200', 'Wages', 'expense');");
    });
    ASSERT_EQ(openCompany(file.path), "");
    // 5050 and 5210 go to group 3: group 2 has a parent, group 4 has a higher id, and group 5 has
    // another type. 5200 keeps the name Wages and gets neither group nor system key. 4050 needs
    // Direct Income, which does not exist yet, so a group is made with the next id, 6.
    EXPECT_EQ(rowsOf(file.path, "SELECT code, name, type, group_name, group_id, system_key FROM accounts "
                                "ORDER BY code"),
              (std::vector<std::vector<std::string>>{
                  {"4050", "Sales Return", "income", "Direct Income", "6", "sales_return"},
                  {"5050", "Purchase Return", "expense", "Direct Expenses", "3", "purchase_return"},
                  {"5200", "Wages", "expense", "NULL", "NULL", "NULL"},
                  {"5210", "Factory Overheads", "expense", "Direct Expenses", "3", "factory_overheads"},
              }));
    // Ids above 5 are those the upgrade made. One row shows that no second Direct Expenses was
    // added.
    EXPECT_EQ(rowsOf(file.path, "SELECT id, name, type FROM account_groups WHERE id > 5"),
              (std::vector<std::vector<std::string>>{{"6", "Direct Income", "income"}}));
}

// Pins the complete content of the added accounts. Ordering by id shows the sequence in which they
// were added: the two manufacturing accounts first, then the two for returns.
TEST(SchemaUpgrade, SeededAccountsOfAVersionOneFile)
{
    FileInFolder file;
    writeFixture(file.path, 1);
    ASSERT_EQ(openCompany(file.path), "");
    // The inner join would drop an account without a group, so four rows also mean that each has
    // one. The group is checked twice, as the name written in the account and as the row it refers
    // to.
    EXPECT_EQ(rowsOf(file.path, "SELECT a.code, a.name, a.type, a.group_name, g.name, g.type, g.parent_id, "
                                "g.sort_order, a.system_key, a.opening_balance, a.active, a.is_bank_account "
                                "FROM accounts a JOIN account_groups g ON g.id = a.group_id ORDER BY a.id"),
              (std::vector<std::vector<std::string>>{
                  {"5200", "Direct Labour (Manufacturing)", "expense", "Direct Expenses", "Direct Expenses", "expense",
                   "NULL", "100", "direct_labour", "0", "1", "0"},
                  {"5210", "Factory Overheads", "expense", "Direct Expenses", "Direct Expenses", "expense", "NULL",
                   "100", "factory_overheads", "0", "1", "0"},
                  {"4050", "Sales Return", "income", "Direct Income", "Direct Income", "income", "NULL", "100",
                   "sales_return", "0", "1", "0"},
                  {"5050", "Purchase Return", "expense", "Direct Expenses", "Direct Expenses", "expense", "NULL", "100",
                   "purchase_return", "0", "1", "0"},
              }));
}

TEST(SchemaUpgrade, UnitBackfillFillsOnlyLinesWithoutAUnit)
{
    // A version-8 file stamped 7: step 8 already ran once, up to its backfill, and runs again.
    FileInFolder file;
    writeFixture(file.path, 8);
    onFile(file.path, [](sql::Executor &ex) {
        ex.executeScript(
            "INSERT INTO items (id, name, unit) VALUES (1, 'Rice', 'KG');"
            "INSERT INTO vouchers (id, type, number, date, total) VALUES (1, 'sale', 1, 0, 0.0);"
            "INSERT INTO voucher_lines (id, voucher_id, item_id, qty, rate, taxable_value, line_total, unit_code, "
            "unit_factor, base_qty) VALUES "
            "(1, 1, 1, 5.0, 1.0, 5.0, 5.0, NULL, NULL, NULL), "
            "(2, 1, 1, 2.0, 1.0, 2.0, 2.0, 'BAG', 25.0, 50.0), "
            "(3, 1, 99, 3.0, 1.0, 3.0, 3.0, NULL, NULL, NULL);" // its item row is gone
            "PRAGMA user_version = 7;");
    });
    ASSERT_EQ(openCompany(file.path), "");
    EXPECT_EQ(rowsOf(file.path, "SELECT id, unit_code, unit_factor, base_qty FROM voucher_lines ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"1", "KG", "1", "5"}, {"2", "BAG", "25", "50"}, {"3", "NULL", "1", "3"}}));
}

// The flag is set by the system key 'bank' alone. The account named HDFC is an asset too but has
// no system key, so it stays unmarked for the user to decide.
TEST(SchemaUpgrade, BankFlagGoesToTheBankSystemAccount)
{
    FileInFolder file;
    writeFixture(file.path, 9);
    onFile(file.path, [](sql::Executor &ex) {
        ex.execute("INSERT INTO accounts (code, name, type, system_key) VALUES "
                   "('1000', 'Cash', 'asset', 'cash'), ('1010', 'Bank', 'asset', 'bank'), "
                   "('1020', 'HDFC', 'asset', NULL)");
    });
    ASSERT_EQ(openCompany(file.path), "");
    // Codes are text and are compared as text; the limit leaves out the accounts the upgrade adds,
    // whose codes start at 4050.
    EXPECT_EQ(rowsOf(file.path, "SELECT code, is_bank_account FROM accounts WHERE code < '2000' ORDER BY code"),
              (std::vector<std::vector<std::string>>{{"1000", "0"}, {"1010", "1"}, {"1020", "0"}}));
}

// The step copies the single output of each bill of materials into bom_outputs, but only when that
// table has no rows. A rerun after a failed opening therefore cannot double them.
TEST(SchemaUpgrade, OutputsBackfillRunsOnlyOnAnEmptyOutputsTable)
{
    const struct
    {
        const char *name = "";
        int fixture = 0; // 18 stamped 17: step 18 had made the table and its rows before the opening failed
        // Expected rows as bill, item and quantity. In the second case bill 2 gets no row either,
        // because the check is on the whole table and not on each bill.
        std::vector<std::vector<std::string>> outputs;
    } cases[] = {
        {"from version 17", 17, {{"1", "1", "2"}, {"2", "2", "1"}}},
        {"outputs already written", 18, {{"1", "2", "5"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FileInFolder file;
        writeFixture(file.path, c.fixture);
        onFile(file.path, [&](sql::Executor &ex) {
            ex.executeScript("INSERT INTO items (id, name) VALUES (1, 'Shirt'), (2, 'Cap');"
                             "INSERT INTO bill_of_materials (id, name, output_item_id, output_qty) VALUES "
                             "(1, 'Shirt', 1, 2.0), (2, 'Cap', 2, 1.0);"
                             "PRAGMA user_version = 17;");
            // Differs from what the backfill would write for bill 1, namely item 1 with quantity
            // 2, so an overwritten or added row can be recognised.
            if (c.fixture == 18)
                ex.execute("INSERT INTO bom_outputs (bom_id, item_id, qty) VALUES (1, 2, 5.0)");
        });
        ASSERT_EQ(openCompany(file.path), "");
        EXPECT_EQ(rowsOf(file.path, "SELECT bom_id, item_id, qty FROM bom_outputs ORDER BY id"), c.outputs);
    }
}

// Looks at the statements and not only at the result, because a CREATE with IF NOT EXISTS leaves
// an existing table as it is, and the file alone would not tell whether it had been run.
TEST(SchemaUpgrade, CreditAdjustmentsTableIsMadeOnlyWhenMissing)
{
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "table present" : "table missing");
        FileInFolder file;
        writeFixture(file.path, 20);
        if (present) {
            onFile(file.path, [](sql::Executor &ex) {
                // Simpler than the table the step would make, without its foreign keys and its
                // UNIQUE constraint. The opening must accept it as it stands.
                ex.execute("CREATE TABLE voucher_credit_adjustments (id INTEGER PRIMARY KEY, sale_voucher_id INTEGER, "
                           "return_voucher_id INTEGER, amount REAL, created_at INTEGER)");
                ex.execute("INSERT INTO voucher_credit_adjustments VALUES (1, 1, 2, 50.0, 0)");
            });
        }
        const auto seen = statementsOfOpening(file.path);
        const auto creates = std::count_if(seen.begin(), seen.end(), [](const std::string &s) {
            return s.starts_with("CREATE TABLE IF NOT EXISTS \"voucher_credit_adjustments\"");
        });
        EXPECT_EQ(creates, present ? 0 : 1);
        // The row put in beforehand must still be there, which rules out that the table was
        // dropped and made again.
        EXPECT_EQ(rowsOf(file.path, "SELECT count(*) FROM voucher_credit_adjustments"),
                  (std::vector<std::vector<std::string>>{{present ? "1" : "0"}}));
    }
}

// The variant column is added to production lines that were written without it. They must keep
// their quantities, show NULL as the variant, and still count in the stock of their items.
TEST(SchemaUpgrade, ProductionLinesOfAnOlderFileKeepTheirStockWithoutAVariant)
{
    FileInFolder file;
    writeFixture(file.path, 21);
    onFile(file.path, [](sql::Executor &ex) {
        ex.executeScript("INSERT INTO items (id, name, opening_stock) VALUES (1, 'Shirt', 10), (2, 'Cloth', 50);"
                         "INSERT INTO vouchers (id, type, number, date, total) VALUES (1, 'production', 1, 0, 0);"
                         "INSERT INTO production_lines (voucher_id, item_id, role, qty) VALUES "
                         "(1, 1, 'output', 4), (1, 2, 'input', 8);");
    });
    ASSERT_EQ(openCompany(file.path), "");
    EXPECT_EQ(rowsOf(file.path, "SELECT item_id, role, qty, item_variant_id IS NULL FROM production_lines ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "output", "4", "1"}, {"2", "input", "8", "1"}}));
    // Opened a second time because the stock query needs an AppDatabase as well as an executor.
    // The upgrade is already complete at this point.
    auto db = AppDatabase::open(file.path);
    db->runSync([&](sql::Executor &ex) {
        // Opening stock plus output: 10 + 4 = 14 shirts. For the cloth, opening stock less input:
        // 50 - 8 = 42. A query that overlooked lines with a NULL variant would return 10 and 50.
        EXPECT_DOUBLE_EQ(itemStock(ex, *db, 1), 14);
        EXPECT_DOUBLE_EQ(itemStock(ex, *db, 2), 42);
    });
    db->close();
}

// The group backfill belongs to step 12 and must not run on a file that is already at version 12,
// where the user may have changed the groups since.
TEST(SchemaUpgrade, VersionTwelveKeepsItsGroupsAndAccounts)
{
    FileInFolder file;
    writeFixture(file.path, 12);
    onFile(file.path, [](sql::Executor &ex) {
        ex.executeScript("INSERT INTO account_groups (id, name, type) VALUES (7, 'Cash', 'asset');"
                         "INSERT INTO accounts (code, name, type, group_name, group_id) VALUES "
                         "('1000', 'Cash in Hand', 'asset', 'Cash', 7), ('1001', 'Till', 'asset', 'Cash', NULL);");
    });
    ASSERT_EQ(openCompany(file.path), "");
    // The second account names Cash as its group but has no reference. It stays NULL, although a
    // backfill would have linked it to group 7.
    EXPECT_EQ(rowsOf(file.path, "SELECT code, group_id FROM accounts WHERE code < '2000' ORDER BY code"),
              (std::vector<std::vector<std::string>>{{"1000", "7"}, {"1001", "NULL"}}));
    EXPECT_EQ(rowsOf(file.path, "SELECT count(*) FROM account_groups WHERE name = 'Cash'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

} // namespace schema_upgrade_test
