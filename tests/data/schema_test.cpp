/*
 * Checks the schema that AppDatabase leaves in a file against statements written out here by hand.
 * The tests let an AppDatabase make or upgrade a temporary file, then read the stored CREATE text
 * back from sqlite_master, where it matters through a plain connection opened after the
 * AppDatabase was closed. kTables and kIndexes are the shared expectation and fix both the wording
 * and the order; two helper queries return the file's side in the same shape, so the two can be
 * compared directly. The table descriptions held in code are checked against that same order, and
 * the aux_ indexes have a list of their own.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/schema_fixture.h"
#include "data/database/store/supplementary_indexes.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace schema_test {

using testsupport::TempDatabase;

namespace {

// The stored CREATE text of every table of a new file, in table order. SQLite keeps the statement as it was
// run, without "IF NOT EXISTS" and the closing semicolon; stored files are compared against this text.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"parties",
     R"(CREATE TABLE "parties" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
     R"("phone" TEXT NULL, "gstin" TEXT NULL, "address" TEXT NULL, "state_code" TEXT NULL, )"
     R"("type" TEXT NOT NULL DEFAULT 'customer', "opening_balance" REAL NOT NULL DEFAULT 0.0, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"items",
     R"(CREATE TABLE "items" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
     R"("code" TEXT NULL, "description" TEXT NULL, "unit" TEXT NOT NULL DEFAULT 'PCS', "hsn_code" TEXT NULL, )"
     R"("gst_rate" REAL NOT NULL DEFAULT 0.0, "sale_price" REAL NOT NULL DEFAULT 0.0, )"
     R"("sale_price_inclusive" INTEGER NOT NULL DEFAULT 0 CHECK ("sale_price_inclusive" IN (0, 1)), )"
     R"("purchase_price" REAL NOT NULL DEFAULT 0.0, "opening_stock" REAL NOT NULL DEFAULT 0.0, )"
     R"("min_stock" REAL NULL, "mrp" REAL NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER)), "alt_unit" TEXT NULL, "alt_unit_factor" REAL NULL, )"
     R"("is_service" INTEGER NOT NULL DEFAULT 0 CHECK ("is_service" IN (0, 1)), )"
     R"("has_variants" INTEGER NOT NULL DEFAULT 0 CHECK ("has_variants" IN (0, 1))))"},
    {"users",
     R"(CREATE TABLE "users" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "username" TEXT NOT NULL, )"
     R"("display_name" TEXT NOT NULL, "password_hash" TEXT NOT NULL, "role" TEXT NOT NULL DEFAULT 'cashier', )"
     R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )"
     R"("last_login_at" INTEGER NULL, UNIQUE ("username")))"},
    {"account_groups",
     R"(CREATE TABLE "account_groups" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
     R"("type" TEXT NOT NULL, "parent_id" INTEGER NULL REFERENCES account_groups (id) ON DELETE RESTRICT, )"
     R"("sort_order" INTEGER NOT NULL DEFAULT 100, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"accounts",
     R"(CREATE TABLE "accounts" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "code" TEXT NOT NULL, )"
     R"("name" TEXT NOT NULL, "type" TEXT NOT NULL, "group_name" TEXT NULL, )"
     R"("group_id" INTEGER NULL REFERENCES account_groups (id) ON DELETE RESTRICT, "system_key" TEXT NULL, )"
     R"("opening_balance" REAL NOT NULL DEFAULT 0.0, "active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, )"
     R"(1)), "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )"
     R"("is_bank_account" INTEGER NOT NULL DEFAULT 0 CHECK ("is_bank_account" IN (0, 1)), "bank_name" TEXT NULL, )"
     R"("bank_account_no" TEXT NULL, "ifsc_code" TEXT NULL, UNIQUE ("code")))"},
    {"bill_of_materials",
     R"(CREATE TABLE "bill_of_materials" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
     R"("output_item_id" INTEGER NOT NULL REFERENCES items (id), "output_qty" REAL NOT NULL DEFAULT 1.0, )"
     R"("notes" TEXT NULL, "default_labour_cost" REAL NOT NULL DEFAULT 0.0, )"
     R"("default_overhead_cost" REAL NOT NULL DEFAULT 0.0, )"
     R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"vouchers",
     R"(CREATE TABLE "vouchers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "type" TEXT NOT NULL, )"
     R"("number" INTEGER NOT NULL, "doc_no" TEXT NULL, "party_id" INTEGER NULL REFERENCES parties (id), )"
     R"("date" INTEGER NOT NULL, "subtotal" REAL NOT NULL DEFAULT 0.0, "discount" REAL NOT NULL DEFAULT 0.0, )"
     R"("discount_type" TEXT NULL, "discount_value" REAL NOT NULL DEFAULT 0.0, )"
     R"("tax_amount" REAL NOT NULL DEFAULT 0.0, "round_off" REAL NOT NULL DEFAULT 0.0, "total" REAL NOT NULL, )"
     R"("amount_paid" REAL NOT NULL DEFAULT 0.0, "notes" TEXT NULL, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )"
     R"("created_by" INTEGER NULL REFERENCES users (id), "account_id" INTEGER NULL REFERENCES accounts (id), )"
     R"("payment_account_id" INTEGER NULL REFERENCES accounts (id), "supplier_invoice_no" TEXT NULL, )"
     R"("supplier_invoice_date" INTEGER NULL, "status" TEXT NOT NULL DEFAULT 'active', "cancelled_at" INTEGER NULL, )"
     R"("cancelled_by" INTEGER NULL REFERENCES users (id), "cancel_reason" TEXT NULL, )"
     R"("labour_cost" REAL NOT NULL DEFAULT 0.0, "overhead_cost" REAL NOT NULL DEFAULT 0.0, )"
     R"("bom_id" INTEGER NULL REFERENCES bill_of_materials (id) ON DELETE SET NULL, )"
     R"("source_voucher_id" INTEGER NULL REFERENCES vouchers (id) ON DELETE SET NULL))"},
    {"item_variants",
     R"(CREATE TABLE "item_variants" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id) ON DELETE CASCADE, "color" TEXT NULL, "size" TEXT NULL, )"
     R"("opening_stock" REAL NOT NULL DEFAULT 0.0, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER)), UNIQUE ("item_id", "color", "size")))"},
    {"voucher_lines",
     R"(CREATE TABLE "voucher_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id), "description" TEXT NULL, "qty" REAL NOT NULL, )"
     R"("rate" REAL NOT NULL, "discount_pct" REAL NOT NULL DEFAULT 0.0, "gst_rate" REAL NOT NULL DEFAULT 0.0, )"
     R"("taxable_value" REAL NOT NULL, "cgst" REAL NOT NULL DEFAULT 0.0, "sgst" REAL NOT NULL DEFAULT 0.0, )"
     R"("igst" REAL NOT NULL DEFAULT 0.0, "line_total" REAL NOT NULL, "unit_code" TEXT NULL, )"
     R"("unit_factor" REAL NULL, "base_qty" REAL NULL, "item_variant_id" INTEGER NULL REFERENCES item_variants (id)))"},
    {"app_settings",
     R"(CREATE TABLE "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))"},
    {"journal_entries",
     R"(CREATE TABLE "journal_entries" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "date" INTEGER NOT NULL, )"
     R"("voucher_id" INTEGER NULL REFERENCES vouchers (id) ON DELETE CASCADE, )"
     R"("party_opening_for" INTEGER NULL REFERENCES parties (id) ON DELETE CASCADE, )"
     R"("account_opening_for" INTEGER NULL REFERENCES accounts (id) ON DELETE CASCADE, "narration" TEXT NULL, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"journal_lines",
     R"(CREATE TABLE "journal_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("entry_id" INTEGER NOT NULL REFERENCES journal_entries (id) ON DELETE CASCADE, )"
     R"("account_id" INTEGER NOT NULL REFERENCES accounts (id), "party_id" INTEGER NULL REFERENCES parties (id), )"
     R"("debit" REAL NOT NULL DEFAULT 0.0, "credit" REAL NOT NULL DEFAULT 0.0, "note" TEXT NULL))"},
    {"units",
     R"(CREATE TABLE "units" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "code" TEXT NOT NULL, )"
     R"("name" TEXT NOT NULL, "uqc" TEXT NOT NULL DEFAULT 'OTH-OTHERS', )"
     R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 100, )"
     R"(UNIQUE ("code")))"},
    {"attachments",
     R"(CREATE TABLE "attachments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, "original_name" TEXT NOT NULL, )"
     R"("stored_name" TEXT NOT NULL, "mime_type" TEXT NOT NULL DEFAULT '', "size_bytes" INTEGER NOT NULL DEFAULT 0, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"bank_imports",
     R"(CREATE TABLE "bank_imports" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("account_id" INTEGER NOT NULL REFERENCES accounts (id), "file_name" TEXT NOT NULL, )"
     R"("column_map" TEXT NOT NULL DEFAULT '', "header_signature" TEXT NOT NULL DEFAULT '', )"
     R"("from_date" INTEGER NULL, "to_date" INTEGER NULL, "row_count" INTEGER NOT NULL DEFAULT 0, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"bank_txns",
     R"(CREATE TABLE "bank_txns" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("import_id" INTEGER NOT NULL REFERENCES bank_imports (id) ON DELETE CASCADE, )"
     R"("account_id" INTEGER NOT NULL REFERENCES accounts (id), "date" INTEGER NOT NULL, )"
     R"("narration" TEXT NOT NULL DEFAULT '', "reference" TEXT NOT NULL DEFAULT '', "amount" REAL NOT NULL, )"
     R"("balance" REAL NULL, "status" TEXT NOT NULL DEFAULT 'pending', )"
     R"("party_id" INTEGER NULL REFERENCES parties (id), "account_head_id" INTEGER NULL REFERENCES accounts (id), )"
     R"("voucher_id" INTEGER NULL REFERENCES vouchers (id) ON DELETE SET NULL, "fingerprint" TEXT NOT NULL, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"bank_rules",
     R"(CREATE TABLE "bank_rules" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "pattern" TEXT NOT NULL, )"
     R"("direction" TEXT NOT NULL DEFAULT 'both', "party_id" INTEGER NULL REFERENCES parties (id), )"
     R"("account_head_id" INTEGER NULL REFERENCES accounts (id), )"
     R"("auto_post" INTEGER NOT NULL DEFAULT 0 CHECK ("auto_post" IN (0, 1)), )"
     R"("priority" INTEGER NOT NULL DEFAULT 100, "active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"audit_logs",
     R"(CREATE TABLE "audit_logs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, "action" TEXT NOT NULL, )"
     R"("user_id" INTEGER NULL REFERENCES users (id), "user_name" TEXT NOT NULL DEFAULT '', "reason" TEXT NOT NULL, )"
     R"("changes" TEXT NOT NULL DEFAULT '{}', "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"bom_lines",
     R"(CREATE TABLE "bom_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("bom_id" INTEGER NOT NULL REFERENCES bill_of_materials (id) ON DELETE CASCADE, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id), "qty" REAL NOT NULL))"},
    {"bom_outputs",
     R"(CREATE TABLE "bom_outputs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("bom_id" INTEGER NOT NULL REFERENCES bill_of_materials (id) ON DELETE CASCADE, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id), "qty" REAL NOT NULL))"},
    {"production_lines",
     R"(CREATE TABLE "production_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id), "role" TEXT NOT NULL, "qty" REAL NOT NULL, )"
     R"("unit_cost" REAL NOT NULL DEFAULT 0.0, "item_variant_id" INTEGER NULL REFERENCES item_variants (id)))"},
    {"job_work_challans",
     R"(CREATE TABLE "job_work_challans" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("direction" TEXT NOT NULL, "party_id" INTEGER NOT NULL REFERENCES parties (id), "number" INTEGER NOT NULL, )"
     R"("doc_no" TEXT NULL, "date" INTEGER NOT NULL, "purpose" TEXT NULL, "expected_return_date" INTEGER NULL, )"
     R"("status" TEXT NOT NULL DEFAULT 'open', "cancelled_at" INTEGER NULL, "cancel_reason" TEXT NULL, )"
     R"("notes" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"job_work_challan_lines",
     R"(CREATE TABLE "job_work_challan_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("challan_id" INTEGER NOT NULL REFERENCES job_work_challans (id) ON DELETE CASCADE, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id), "description" TEXT NULL, "qty" REAL NOT NULL, )"
     R"("unit" TEXT NOT NULL DEFAULT 'PCS', "rate" REAL NOT NULL DEFAULT 0.0))"},
    {"job_work_returns",
     R"(CREATE TABLE "job_work_returns" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("challan_id" INTEGER NOT NULL REFERENCES job_work_challans (id) ON DELETE CASCADE, "date" INTEGER NOT NULL, )"
     R"("notes" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', )"
     R"(CURRENT_TIMESTAMP) AS INTEGER))))"},
    {"job_work_return_lines",
     R"(CREATE TABLE "job_work_return_lines" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("return_id" INTEGER NOT NULL REFERENCES job_work_returns (id) ON DELETE CASCADE, )"
     R"("challan_line_id" INTEGER NOT NULL REFERENCES job_work_challan_lines (id) ON DELETE CASCADE, )"
     R"("qty_returned" REAL NOT NULL, "scrap_qty" REAL NOT NULL DEFAULT 0.0, "notes" TEXT NULL))"},
    {"item_colors",
     R"(CREATE TABLE "item_colors" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id) ON DELETE CASCADE, "name" TEXT NOT NULL, )"
     R"("sort_order" INTEGER NOT NULL DEFAULT 0))"},
    {"item_sizes",
     R"(CREATE TABLE "item_sizes" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("item_id" INTEGER NOT NULL REFERENCES items (id) ON DELETE CASCADE, "name" TEXT NOT NULL, )"
     R"("sort_order" INTEGER NOT NULL DEFAULT 0))"},
    {"voucher_payments",
     R"(CREATE TABLE "voucher_payments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, )"
     R"("account_id" INTEGER NOT NULL REFERENCES accounts (id), "amount" REAL NOT NULL, )"
     R"("sort_order" INTEGER NOT NULL DEFAULT 0))"},
    {"voucher_credit_adjustments",
     R"(CREATE TABLE "voucher_credit_adjustments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
     R"("sale_voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, )"
     R"("return_voucher_id" INTEGER NOT NULL REFERENCES vouchers (id) ON DELETE CASCADE, "amount" REAL NOT NULL, )"
     R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )"
     R"(UNIQUE ("sale_voucher_id")))"},
};

// The stored text of the 23 named indexes, in the order a new file gets them. As with the tables,
// the comparison is by exact text, so a different column order, spacing or quoting in the creating
// code fails the tests even where SQLite would treat the index as the same. An index added to the
// format belongs here at the position at which it is created, not simply at the end.
const std::vector<std::string> kIndexes = {
    "CREATE INDEX idx_vouchers_type_date ON vouchers (type, date)",
    "CREATE INDEX idx_vouchers_party_id ON vouchers (party_id)",
    "CREATE INDEX idx_voucher_lines_voucher_id ON voucher_lines (voucher_id)",
    "CREATE INDEX idx_voucher_lines_item_id ON voucher_lines (item_id)",
    "CREATE INDEX idx_journal_lines_entry_id ON journal_lines (entry_id)",
    "CREATE INDEX idx_journal_lines_account_id ON journal_lines (account_id)",
    "CREATE INDEX idx_journal_lines_party_id ON journal_lines (party_id)",
    "CREATE INDEX idx_journal_entries_date ON journal_entries (date)",
    "CREATE INDEX idx_attachments_voucher_id ON attachments (voucher_id)",
    "CREATE INDEX idx_audit_logs_voucher_id ON audit_logs (voucher_id)",
    "CREATE INDEX idx_bank_txns_account_status ON bank_txns (account_id, status)",
    "CREATE INDEX idx_bank_txns_import_id ON bank_txns (import_id)",
    "CREATE INDEX idx_bom_lines_bom_id ON bom_lines (bom_id)",
    "CREATE INDEX idx_bom_lines_item_id ON bom_lines (item_id)",
    "CREATE INDEX idx_boms_output_item_id ON bill_of_materials (output_item_id)",
    "CREATE INDEX idx_production_lines_voucher_id ON production_lines (voucher_id)",
    "CREATE INDEX idx_production_lines_item_id ON production_lines (item_id)",
    "CREATE INDEX idx_job_work_challans_party_id ON job_work_challans (party_id)",
    "CREATE INDEX idx_job_work_challans_direction_status ON job_work_challans (direction, status)",
    "CREATE INDEX idx_job_work_challan_lines_challan_id ON job_work_challan_lines (challan_id)",
    "CREATE INDEX idx_job_work_returns_challan_id ON job_work_returns (challan_id)",
    "CREATE INDEX idx_job_work_return_lines_return_id ON job_work_return_lines (return_id)",
    "CREATE INDEX idx_job_work_return_lines_challan_line_id ON job_work_return_lines (challan_line_id)",
};

// Reads name and CREATE text of the format's tables in creation order, ready to be compared with
// kTables. The sqlite_ names are left out because SQLite adds tables of its own: AUTOINCREMENT,
// which nearly all tables here use, brings in sqlite_sequence.
std::vector<std::pair<std::string, std::string>> storedTables(sql::Executor &ex)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The program's own derived tables (aux_) stand apart from the format's.
    const char *query = "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                        "AND name NOT LIKE 'aux_%' "
                        "ORDER BY rowid";
    // The order comes from the rowid of sqlite_master, which grows as objects are added. Sorting
    // by name instead would hide a change in the order of creation, and that order matters because
    // of the foreign keys.
    for (const auto &row : ex.select(query))
        out.emplace_back(row.textValue("name").toStdString(), row.textValue("sql").toStdString());
    return out;
}

// Reads the CREATE text of the named indexes in creation order, in the shape of kIndexes. Only the
// text is returned, as the index name is part of it.
std::vector<std::string> storedIndexes(sql::Executor &ex)
{
    std::vector<std::string> out;
    // The name pattern keeps two other kinds of index out: the automatic ones SQLite makes for
    // UNIQUE and non-integer PRIMARY KEY constraints, whose names begin with sqlite_ and whose sql
    // is NULL, and the aux_ ones, which a later test compares against a separate list.
    const char *query = "SELECT sql FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY rowid";
    for (const auto &row : ex.select(query))
        out.push_back(row.textValue("sql").toStdString());
    return out;
}

} // namespace

// Makes a file through AppDatabase, closes it, and compares what is really stored with the two
// lists. Tables are compared one at a time so that a failure shows the single table that differs;
// the indexes are short enough to compare as whole lists.
TEST(Schema, NewFileHoldsEveryTableAndIndexInOrder)
{
    TempDatabase t;
    // The tables are made when the first statement runs, not when the object is constructed, so a
    // statement is needed even though its result is of no interest. Without it the file would have
    // nothing to compare.
    t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    t.db().close();

    // The file is read back through a plain connection after the close. That shows what was
    // written to disk, and no opening code of AppDatabase gets a chance to add something between
    // the writing and the check.
    sql::Connection raw(t.path());
    raw.runSync([](sql::Executor &ex) {
        EXPECT_EQ(std::get<int64_t>(ex.scalar("PRAGMA user_version")), AppDatabase::kSchemaVersion);
        const auto tables = storedTables(ex);
        // The size is asserted before the loop because the loop indexes kTables by the position in
        // tables; a file with more tables than the list would read past its end. ASSERT leaves
        // only this lambda, so the lambda has to return void. The literal 29 is the length of
        // kTables and changes with it.
        ASSERT_EQ(tables.size(), 29u);
        // Each pair holds name and text, so a table in the wrong place fails by name as well as by
        // text. The message counts from 1: index 0, "parties", is reported as table 1.
        for (size_t i = 0; i < tables.size(); ++i)
            EXPECT_EQ(tables[i], kTables[i]) << "table " << i + 1;
        EXPECT_EQ(storedIndexes(ex), kIndexes);
    });
}

// Compares the table descriptions in code with kTables and checks that their order suits the
// foreign keys. No statement is run here, since the descriptions are available without an opened
// file.
TEST(Schema, DescriptionsFollowTableOrder)
{
    TempDatabase t;
    std::map<std::string, size_t> position;
    // The map's size before each insertion serves as the running index: "parties" gets 0, "items"
    // 1, "users" 2. If a name came twice, emplace would keep the first entry and the size would
    // stop growing, so the size check that follows would fail.
    for (const sql::TableInfo *table : t.db().allSchemaEntities())
        position.emplace(table->actualTableName(), position.size());
    ASSERT_EQ(position.size(), kTables.size());
    // The sizes are equal by now, so finding each listed name at its own index proves that the two
    // lists are the same. A listed name that has no description makes at() throw, which also fails
    // the test.
    for (size_t i = 0; i < kTables.size(); ++i)
        EXPECT_EQ(position.at(kTables[i].first), i);

    // A new file's tables are made in this order, so every key names an earlier table or its own.
    for (const sql::TableInfo *table : t.db().allSchemaEntities()) {
        for (const auto &column : table->columns()) {
            // Columns without a foreign key put no demand on the order of the tables.
            if (!column.references)
                continue;
            // Less-or-equal allows a table to point at itself, as vouchers does with
            // source_voucher_id. For example, vouchers stands at index 6 and its bom_id names
            // bill_of_materials at index 5, which passes; moving bill_of_materials behind vouchers
            // would fail here. A reference to a table without a description makes at() throw.
            EXPECT_LE(position.at(column.references->table), position.at(table->actualTableName()))
                << table->actualTableName() << "." << column.name;
        }
    }
}

// Shows that both index functions can be run on a file that already has their indexes.
TEST(Schema, IndexSetsRunAgainChangeNothing)
{
    TempDatabase t;
    // The first use of the database makes the file with its indexes, so the two calls inside are
    // already a repetition. SQLite rejects a second CREATE INDEX of the same name unless the
    // statement says IF NOT EXISTS, so a function lacking it would fail here. The list is compared
    // afterwards to show that nothing was added, dropped or moved either.
    t.sync([](sql::Executor &ex) {
        AppDatabase::createPerformanceIndexes(ex);
        AppDatabase::createManufacturingIndexes(ex);
        EXPECT_EQ(storedIndexes(ex), kIndexes);
    });
}

// The supplementary indexes (named apart from the format's 23) are on a new file, on a file upgraded from the
// first version, and on a current file made without them.
TEST(Schema, SupplementaryIndexesOnEveryOpenedFile)
{
    // Returns one string per aux_ index of a file, in the form "name: CREATE INDEX ...", sorted by
    // name. Sorting is used instead of creation order because the indexes may reach a file by
    // different routes, while the expected result is one list for all of them.
    const auto indexes = [](const QString &path) {
        sql::Connection raw(path);
        return raw.runSync([](sql::Executor &ex) {
            std::vector<std::string> names;
            for (const auto &row : ex.select("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND name "
                                             "LIKE 'aux_%' ORDER BY name"))
                names.push_back(row.textValue("name").toStdString() + ": " + row.textValue("sql").toStdString());
            return names;
        });
    };
    // Written in the order the query returns, which is byte order: "aux_voucher_credit..." comes
    // before "aux_vouchers_date" because the underscore sorts before the letter s. A new entry
    // must go to its sorted place. The text includes the WHERE clause of the partial index on
    // vouchers, so a change to the voucher types it leaves out is noticed here.
    const std::vector<std::string> expected = {
        "aux_bank_txns_voucher_id: CREATE INDEX aux_bank_txns_voucher_id ON bank_txns (voucher_id)",
        "aux_journal_entries_account_opening_for: CREATE INDEX aux_journal_entries_account_opening_for ON "
        "journal_entries (account_opening_for)",
        "aux_journal_entries_party_opening_for: CREATE INDEX aux_journal_entries_party_opening_for ON "
        "journal_entries (party_opening_for)",
        "aux_journal_entries_voucher_id: CREATE INDEX aux_journal_entries_voucher_id ON journal_entries (voucher_id)",
        "aux_journal_lines_account_sums: CREATE INDEX aux_journal_lines_account_sums ON journal_lines (account_id, "
        "debit, credit, entry_id)",
        "aux_voucher_credit_adjustments_return_voucher_id: CREATE INDEX "
        "aux_voucher_credit_adjustments_return_voucher_id ON voucher_credit_adjustments (return_voucher_id)",
        "aux_voucher_payments_voucher_id: CREATE INDEX aux_voucher_payments_voucher_id ON voucher_payments "
        "(voucher_id)",
        "aux_vouchers_date: CREATE INDEX aux_vouchers_date ON vouchers (date) WHERE type NOT IN ('purchase_order', "
        "'grn', 'quotation', 'sales_order', 'delivery_challan')",
        "aux_vouchers_party_balance: CREATE INDEX aux_vouchers_party_balance ON vouchers (party_id, status, type, "
        "total, amount_paid)",
        "aux_vouchers_party_date: CREATE INDEX aux_vouchers_party_date ON vouchers (party_id, date, id, status, type, "
        "total, amount_paid, number, doc_no)",
        "aux_vouchers_party_documents: CREATE INDEX aux_vouchers_party_documents ON vouchers (party_id, type, doc_no, "
        "supplier_invoice_no)",
        "aux_vouchers_source_voucher_id: CREATE INDEX aux_vouchers_source_voucher_id ON vouchers (source_voucher_id)",
        "aux_vouchers_type_number: CREATE INDEX aux_vouchers_type_number ON vouchers (type, number)"};
    // The names that the program itself reports are compared with the expected list first, because
    // the loop further down relies on them to drop the indexes. If a name were missing there, that
    // index would stay in the file and the check for a file made without it would prove nothing.
    std::vector<std::string> names = supplementaryIndexNames();
    // std::sort orders strings by bytes, as the query does with SQLite's default collation, so
    // both lists line up index by index.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), expected.size());
    // Cuts the name off the front of the expected string: "aux_vouchers_date: CREATE INDEX ..."
    // gives "aux_vouchers_date". The first colon is the right one because no index name contains a
    // colon.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(expected[i].substr(0, expected[i].find(':')), names[i]);

    // One complete use of the file by the program. The statement in the middle is what sets off
    // the creating or upgrading; opening and closing alone would not show it. The close comes
    // before the file is read by another connection.
    const auto openAndClose = [](const QString &path) {
        auto db = AppDatabase::open(path);
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        db->close();
    };
    // The four ways a file can reach the program. Version 0 stands for no prepared file at all, so
    // neither branch below applies and the opening creates it; 1 and the last version before the
    // current one go through the upgrade; the current version takes no upgrade step, so its
    // indexes must come from somewhere other than the steps.
    for (const int version : {0, 1, AppDatabase::kSchemaVersion - 1, AppDatabase::kSchemaVersion}) {
        SCOPED_TRACE(version);
        TempDatabase t;
        // A current file cannot be written as a fixture, since writeSchemaFixture takes only
        // earlier versions. It is made by a normal opening instead and then stripped of its aux_
        // indexes.
        if (version == AppDatabase::kSchemaVersion) {
            // A current file from before the index existed.
            openAndClose(t.path());
            sql::Connection raw(t.path());
            // The statement has no IF EXISTS on purpose of the check: SQLite reports an error for
            // an index that is not there, so this also shows that the first opening had made each
            // of them.
            raw.runSync([](sql::Executor &ex) {
                for (const std::string &name : supplementaryIndexNames())
                    ex.execute("DROP INDEX " + name);
            });
        } else if (version > 0) {
            // This connection lives only inside the branch, so it is gone before the program opens
            // the same file below.
            sql::Connection raw(t.path());
            raw.runSync([&](sql::Executor &ex) { writeSchemaFixture(ex, version); });
        }
        // The opening under test. For the current version it is the second one, and it has to put
        // back what was dropped; for the others it is the first.
        openAndClose(t.path());
        EXPECT_EQ(indexes(t.path()), expected);
    }
}

} // namespace schema_test
