#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// One line of an order as the delivery and receipt forms weigh it: its item and the quantity ordered.
struct OrderedLine
{
    int64_t itemId = 0;
    double ordered = 0.0;
};

// The quantity already moved on each order line. What earlier challans moved is known per item only, so an
// item's total is shared over its lines in line order, each taking up to its ordered quantity; whatever is
// left over (more moved than ordered) goes to the item's last line.
std::vector<double> shareMovedOverLines(const std::vector<OrderedLine> &lines,
                                        const std::unordered_map<int64_t, double> &movedByItem);

// Ordered less moved, kept within [0, ordered].
double pendingQuantity(double ordered, double moved);
