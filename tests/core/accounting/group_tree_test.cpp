/*
 * Builds a tree from flat groups linked by parent id, flattens it again and compares depth, order
 * and node identity. The table covers sibling order and parent links that are missing, circular or
 * listed late; a separate test covers the starting depth.
 */
#include "core/accounting/group_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace group_tree_test {

namespace {

struct G
{
    int64_t id = 0;
    QString name;
    std::optional<int64_t> parentId;
    // Cases that leave this out tie at 100 and fall to the name; "Zed" with 10 comes before
    // "Apple" with 100.
    int64_t sortOrder = 100;
};

// The flattened tree as "depth:name" texts.
std::vector<std::string> _flat(const std::vector<G> &groups)
{
    // The flat entries point into the tree's nodes, so the tree needs a name and must outlive the
    // loop.
    const auto tree = buildGroupTree(groups);
    std::vector<std::string> out;
    for (const auto &entry : flattenGroupTree(tree))
        out.push_back(std::to_string(entry.depth) + ":" + entry.node->group.name.toStdString());
    return out;
}

struct TreeCase
{
    const char *what;
    std::vector<G> groups;
    std::vector<std::string> expected;
};

class GroupTreeCases : public testing::TestWithParam<TreeCase>
{
};

TEST_P(GroupTreeCases, FlattensDepthFirstWithSiblingsInOrder)
{
    EXPECT_EQ(_flat(GetParam().groups), GetParam().expected) << GetParam().what;
}

// Groups in a cycle hang from no root: Loop A and Loop B name each other and Self names itself, so
// only Fine is left. Orphan's parent 99 is not listed, so it becomes a root and keeps Inner at
// depth 1.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupTreeCases,
    testing::Values(
        TreeCase{"empty", {}, {}},
        TreeCase{"nested chain and a second root",
                 {{1, "A", {}}, {2, "B", 1}, {3, "C", 2}, {4, "D", {}}},
                 {"0:A", "1:B", "2:C", "0:D"}},
        TreeCase{"siblings by name with case ignored",
                 {{1, "beta", {}}, {2, "Alpha", {}}, {3, "alpha2", {}}},
                 {"0:Alpha", "0:alpha2", "0:beta"}},
        TreeCase{"sort order before name, at every level",
                 {{1, "Zed", {}, 10}, {2, "Apple", {}}, {3, "y", 2, 100}, {4, "X", 2, 100}, {5, "w", 2, 200}},
                 {"0:Zed", "0:Apple", "1:X", "1:y", "1:w"}},
        TreeCase{"names equal but for case keep their order",
                 {{1, "cash", {}}, {2, "Cash", {}}, {3, "CASH", {}}},
                 {"0:cash", "0:Cash", "0:CASH"}},
        TreeCase{"a parent outside the list makes a top-level group",
                 {{1, "Current", {}}, {2, "Orphan", 99}, {3, "Inner", 2}},
                 {"0:Current", "0:Orphan", "1:Inner"}},
        TreeCase{"a stored cycle of parents is left out, the rest stays",
                 {{1, "Loop A", 2}, {2, "Loop B", 1}, {3, "Fine", {}}, {4, "Self", 4}},
                 {"0:Fine"}},
        TreeCase{"children listed before their parent",
                 {{3, "Leaf", 2}, {2, "Mid", 1}, {1, "Root", {}}},
                 {"0:Root", "1:Mid", "2:Leaf"}}));

TEST(GroupTree, FlattenStartsAtTheGivenDepth)
{
    const auto tree = buildGroupTree(std::vector<G>{{1, "A", {}}, {2, "B", 1}});
    // The roots take the given depth and children count on from it, so A is 2 and B is 3.
    const auto flat = flattenGroupTree(tree, 2);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].depth, 2);
    EXPECT_EQ(flat[1].depth, 3);
    // The same address, not an equal copy: the entry is valid only as long as the tree is.
    EXPECT_EQ(flat[1].node, &tree[0].children[0]);
}

} // namespace

} // namespace group_tree_test
