#pragma once

#include "core/auth/user_role.h"
#include "features/common/icons.h"

#include <QString>
#include <QVariantMap>

#include <vector>

// What the home screen offers, as data: each entry opens a screen id of the window's navigator with its
// arguments. Which entries a role sees follows the role's rights; an entry a role may not use is left out,
// never shown disabled.

struct SidebarItem
{
    QString key;
    QString label;
    Glyph icon;
    QString screen;
    QVariantMap args;
    bool selected = false;
};

struct ActionTile
{
    QString key;
    QString label;
    Glyph icon;
    QString screen;
    QVariantMap args;
    bool highlighted = false;
};

struct QuickAccessTile
{
    QString id;
    QString label;
    Glyph icon;
    QString screen;
    QVariantMap args;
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
