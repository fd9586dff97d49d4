/*
 * Tests both ends of a change record: addChange adds an old and new pair to a JSON object when two
 * values differ, and describeChanges turns such text into display lines. Key order is kept in
 * both, which is why the object is an ordered_json; a plain nlohmann::json sorts its keys.
 */
#include "core/vouchers/audit_changes.h"

#include <gtest/gtest.h>

namespace audit_changes_test {

namespace {

TEST(AuditChanges, DescribeChanges)
{
    struct Case { const char *json; QStringList lines; };
    // Text that is not a JSON object gives no lines. Null and whitespace read as (blank), and a
    // pair without its new half is printed as raw JSON.
    const Case cases[] = {
        {"{}", {}},
        {"not json", {}},
        {"[1, 2]", {}},
        {"", {}},
        {R"({"Notes":{"old":"","new":"Paid by cheque"}})", {"Notes: (blank) → Paid by cheque"}},
        {R"({"Total":500})", {"Total: 500"}},
        {R"({"Total":{"old":100.5,"new":250},"Party":{"old":null,"new":"  "},"Round":true})",
         {"Total: 100.5 → 250", "Party: (blank) → (blank)", "Round: true"}},
        {R"({"Zeta":1,"Alpha":2})", {"Zeta: 1", "Alpha: 2"}}, // stored order, not sorted
        {R"({"Half":{"old":1}})", {R"(Half: {"old":1})"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describeChanges(QString::fromUtf8(c.json)), c.lines) << c.json;
}

TEST(AuditChanges, AddChangeKeepsFoundOrderAndIgnoresHalfAPaisa)
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    EXPECT_TRUE(addChange(changes, "Total", 100.0, 250.0));
    // Half a paisa is 0.005, so a gap of 0.0049 is dropped.
    EXPECT_FALSE(addChange(changes, "Discount", 10.0, 10.0049));
    EXPECT_TRUE(addChange(changes, "Discount", 10.0, 10.005));
    EXPECT_FALSE(addChange(changes, "Notes", std::optional<QString>("a"), std::optional<QString>("a")));
    EXPECT_TRUE(addChange(changes, "Notes", std::optional<QString>(), std::optional<QString>("a")));
    EXPECT_EQ(changes.dump(), R"({"Total":{"old":100.0,"new":250.0},"Discount":{"old":10.0,"new":10.005},)"
                              R"("Notes":{"old":null,"new":"a"}})");
}

} // namespace

} // namespace audit_changes_test
