#pragma once

#include "core/items/item_groups.h"
#include "features/common/sideways_scroll.h"

#include <QMargins>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

// The chips that filter items by group, in one row that scrolls sideways ("groupChips"): "All" ("chipAll"),
// each group ("chipGroup<i>") and "No group" ("chipNoGroup"). Their values: none for "All", an empty id for
// "No group", else the group's id. The chip of the chosen value is checked.
class GroupChips : public SidewaysScroll
{
public:
    // `margins` and `spacing` lay the chips out in their row.
    GroupChips(const QMargins &margins, int spacing, QWidget *parent);

    // The row the chips stand in.
    QWidget *row() const { return m_row; }
    // Called with a chip's value when it is clicked.
    void onChoose(std::function<void(const std::optional<QString> &value)> choose) { m_choose = std::move(choose); }
    // Replaces the chips with those of `groups`; the old ones go later, since this may run from a chip's click.
    void setGroups(const std::vector<ItemGroup> &groups, const std::optional<QString> &chosen);
    // Removes the chips; they go later, as above.
    void clear();
    // Checks the chip of `chosen` alone.
    void check(const std::optional<QString> &chosen);
    // Fixes the height to the chips' once styled, with room for the sideways scroll bar under them.
    void fitHeight();

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QButtonGroup *m_buttons;
    std::vector<std::pair<QPushButton *, std::optional<QString>>> m_values;
    std::function<void(const std::optional<QString> &)> m_choose;
};
