/*
 * Works out how much of an order has moved and what is still pending. One function spreads
 * per-item totals over the lines, the other gives what remains of one line.
 */
#include "core/vouchers/order_progress.h"

#include <algorithm>

std::vector<double> shareMovedOverLines(const std::vector<OrderedLine> &lines,
                                        const std::unordered_map<int64_t, double> &movedByItem)
{
    // Later lines overwrite earlier ones, leaving the index of each item's last line.
    std::unordered_map<int64_t, size_t> lastLine;
    for (size_t i = 0; i < lines.size(); ++i)
        lastLine[lines[i].itemId] = i;
    std::unordered_map<int64_t, double> left;
    for (const auto &[item, moved] : movedByItem)
        left[item] = moved;
    std::vector<double> shares(lines.size(), 0.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto found = left.find(lines[i].itemId);
        if (found == left.end() || !(found->second > 0))
            continue;
        // One item ordered as 5 and 3 with 10 moved: the first line takes 5, the last the other 5.
        const double take = lastLine.at(lines[i].itemId) == i ? found->second
                                                              : std::min(found->second, std::max(0.0, lines[i].ordered));
        shares[i] = take;
        found->second -= take;
    }
    return shares;
}

double pendingQuantity(double ordered, double moved)
{
    // std::clamp needs low <= high, so a negative order gets the bounds 0 and 0.
    return std::clamp(ordered - moved, 0.0, std::max(0.0, ordered));
}
