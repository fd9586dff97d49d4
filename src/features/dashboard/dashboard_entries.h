#pragma once

#include "core/auth/user_role.h"
#include "features/common/icons.h"
#include "features/common/routes.h"

#include <QString>
#include <optional>

#include <vector>

// What the home screen offers, as data: each entry opens a route of the window's navigator. The keys (a quick
// access tile's id is saved in the settings) map to routes here and nowhere else. Which entries a role sees follows the role's rights; an entry a role may not use is left out,
// never shown disabled.

struct SidebarItem
{
    QString key;
    QString label;
    Glyph icon;
    std::optional<Route> route; // none for the home screen itself
    bool selected = false;
};

struct ActionTile
{
    QString key;
    QString label;
    Glyph icon;
    Route route;
    bool highlighted = false;
};

struct QuickAccessTile
{
    QString id;
    QString label;
    Glyph icon;
    Route route;
};

struct AccountMenuEntry
{
    QString key;
    QString label;
    Glyph icon;
    QString subtitle;
};

std::vector<SidebarItem> sidebarItems(auth::UserRole role);
std::vector<ActionTile> actionTiles();
// The shortcuts `role` may use, in their fixed order.
std::vector<QuickAccessTile> visibleTiles(auth::UserRole role);
std::vector<AccountMenuEntry> accountMenuEntries(auth::UserRole role);
