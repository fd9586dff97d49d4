#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// The in-memory tree of one account type's groups, built afresh from a list of group rows each time a
// screen is built. `Group` is any row with `id`, `name`, `parentId` (optional) and `sortOrder`; the
// database layer names the tree of stored groups `GroupNode`.
template <class Group> struct GroupNodeOf
{
    Group group{};
    std::vector<GroupNodeOf> children{};
};

// One entry of a flattened tree: 0 for a top-level group, one more per level below.
template <class Group> struct FlatGroupOf
{
    int depth = 0;
    const GroupNodeOf<Group> *node = nullptr;
};

namespace group_tree_detail {

// Sort order first, then the names with case ignored (names that differ only in case tie, and keep
// the order they came in).
template <class Group> bool siblingBefore(const Group *a, const Group *b)
{
    if (a->sortOrder != b->sortOrder)
        return a->sortOrder < b->sortOrder;
    return a->name.toLower() < b->name.toLower();
}

template <class Group>
GroupNodeOf<Group> buildNode(const Group &group, const std::unordered_map<int64_t, std::vector<const Group *>> &children)
{
    GroupNodeOf<Group> node{group, {}};
    const auto found = children.find(group.id);
    if (found != children.end()) {
        node.children.reserve(found->second.size());
        for (const Group *child : found->second)
            node.children.push_back(buildNode(*child, children));
    }
    return node;
}

template <class Group>
void flattenInto(const std::vector<GroupNodeOf<Group>> &nodes, int depth, std::vector<FlatGroupOf<Group>> &out)
{
    for (const auto &node : nodes) {
        out.push_back({depth, &node});
        flattenInto(node.children, depth + 1, out);
    }
}

} // namespace group_tree_detail

// The top-level nodes of the groups given. A group without a parent, or whose parent is not among the
// groups given, is a top-level group; a group whose chain of parents never reaches the top (a cycle in
// stored data) hangs under no top-level group and is left out.
template <class Group> std::vector<GroupNodeOf<Group>> buildGroupTree(const std::vector<Group> &groups)
{
    std::unordered_map<int64_t, const Group *> byId;
    byId.reserve(groups.size());
    for (const Group &g : groups)
        byId.emplace(g.id, &g);
    std::vector<const Group *> roots;
    std::unordered_map<int64_t, std::vector<const Group *>> children;
    for (const Group &g : groups) {
        if (g.parentId && byId.count(*g.parentId))
            children[*g.parentId].push_back(&g);
        else
            roots.push_back(&g);
    }
    const auto before = [](const Group *a, const Group *b) { return group_tree_detail::siblingBefore(a, b); };
    std::stable_sort(roots.begin(), roots.end(), before);
    for (auto &[id, list] : children)
        std::stable_sort(list.begin(), list.end(), before);

    std::vector<GroupNodeOf<Group>> tree;
    tree.reserve(roots.size());
    for (const Group *root : roots)
        tree.push_back(group_tree_detail::buildNode(*root, children));
    return tree;
}

// Depth first, each node before its sub-groups. The entries point into `nodes`, which must outlive them.
template <class Group>
std::vector<FlatGroupOf<Group>> flattenGroupTree(const std::vector<GroupNodeOf<Group>> &nodes, int depth = 0)
{
    std::vector<FlatGroupOf<Group>> out;
    group_tree_detail::flattenInto(nodes, depth, out);
    return out;
}
