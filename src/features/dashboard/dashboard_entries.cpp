#include "features/dashboard/dashboard_entries.h"

using auth::Permission;
using auth::RolePermissions;
using auth::UserRole;

namespace {

QVariantMap _type(const char *type) { return {{QStringLiteral("type"), QString::fromLatin1(type)}}; }

} // namespace

std::vector<SidebarItem> sidebarItems(UserRole role)
{
    std::vector<SidebarItem> items{
        {"dashboard", "Dashboard", Glyph::home, {}, {}, true},
        {"sales", "Sales", Glyph::business, "transactions", _type("sale")},
        {"purchases", "Purchases", Glyph::business, "transactions", _type("purchase")},
        {"expenses", "Expenses", Glyph::business, "transactions", _type("expense")},
        {"payments", "Payments", Glyph::business, "transactions", _type("payment_in")},
        {"parties", "Parties", Glyph::business, "parties", {}},
        {"items", "Items", Glyph::business, "items", {}},
    };
    if (RolePermissions::can(role, Permission::viewReports))
        items.push_back({"reports", "Reports", Glyph::business, "reports", {}});
    if (RolePermissions::can(role, Permission::manageSettings))
        items.push_back({"settings", "Settings", Glyph::settings, "settings", {}});
    return items;
}

std::vector<ActionTile> actionTiles()
{
    return {
        {"new_sale", "New Sale", "voucher_form", _type("sale"), true},
        {"new_purchase", "New Purchase", "voucher_form", _type("purchase")},
        {"payment_in", "Payment In", "payment_form", _type("payment_in")},
        {"payment_out", "Payment Out", "payment_form", _type("payment_out")},
        {"expense", "Expense", "expense_form", _type("expense")},
        {"other_income", "Other Income", "expense_form", _type("income")},
        {"sales_return", "Sales Return", "voucher_form", _type("sales_return")},
        {"purchase_return", "Purchase Return", "voucher_form", _type("purchase_return")},
    };
}

std::vector<QuickAccessTile> visibleTiles(UserRole role)
{
    struct Guarded
    {
        QuickAccessTile tile;
        std::optional<Permission> right;
    };
    const std::vector<Guarded> all{
        {{"parties", "Parties", "parties", {}}, std::nullopt},
        {{"items", "Items", "items", {}}, std::nullopt},
        {{"daybook", "Daybook", "transactions", {}}, std::nullopt},
        {{"appearance", "Appearance", "appearance", {}}, std::nullopt},
        {{"bank", "Bank", "bank", {}}, Permission::createVoucher},
        {{"manufacturing", "Manufacturing", "manufacturing", {}}, Permission::createVoucher},
        {{"purchase_orders", "Purchase Orders", "purchase_orders", {}}, Permission::createVoucher},
        {{"grn", "GRN", "grn", {}}, Permission::createVoucher},
        {{"quotations", "Quotations", "quotations", {}}, Permission::createVoucher},
        {{"sales_orders", "Sales Orders", "sales_orders", {}}, Permission::createVoucher},
        {{"delivery_challans", "Delivery Challans", "delivery_challans", {}}, Permission::createVoucher},
        {{"gst_import", "GST Import", "gst_import", {}}, Permission::createVoucher},
        {{"reports", "Reports", "reports", {}}, Permission::viewReports},
        {{"health", "Health", "health", {}}, Permission::viewReports},
        {{"accounts", "Accounts", "accounts", {}}, Permission::viewReports},
        {{"journal", "Journal", "journal", {}}, Permission::postJournal},
        {{"transfer", "Transfer", "transfer", {}}, Permission::postJournal},
    };
    std::vector<QuickAccessTile> tiles;
    for (const Guarded &g : all) {
        if (!g.right || RolePermissions::can(role, *g.right))
            tiles.push_back(g.tile);
    }
    return tiles;
}

std::vector<AccountMenuEntry> accountMenuEntries(UserRole role)
{
    std::vector<AccountMenuEntry> entries;
    if (RolePermissions::can(role, Permission::manageUsers))
        entries.push_back({"users", "Users & Access", {}});
    if (RolePermissions::can(role, Permission::manageSettings)) {
        entries.push_back({"backup", "Backup & Restore", {}});
        entries.push_back({"companies", "Companies", "Switch, add, rename, remove"});
        entries.push_back({"new_window", "New window", "This company, another window"});
        entries.push_back({"printer", "Receipt Printer", {}});
    }
    entries.push_back({"help", "Help", {}});
    entries.push_back({"password", "Change password", {}});
    entries.push_back({"signout", "Sign out", {}});
    return entries;
}
