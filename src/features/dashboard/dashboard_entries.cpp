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
        {"sales", "Sales", Glyph::receipt, "transactions", _type("sale")},
        {"purchases", "Purchases", Glyph::cart, "transactions", _type("purchase")},
        {"expenses", "Expenses", Glyph::wallet, "transactions", _type("expense")},
        {"payments", "Payments", Glyph::banknote, "transactions", _type("payment_in")},
        {"parties", "Parties", Glyph::people, "parties", {}},
        {"items", "Items", Glyph::box, "items", {}},
    };
    if (RolePermissions::can(role, Permission::viewReports))
        items.push_back({"reports", "Reports", Glyph::barChart, "reports", {}});
    if (RolePermissions::can(role, Permission::manageSettings))
        items.push_back({"settings", "Settings", Glyph::settings, "settings", {}});
    return items;
}

std::vector<ActionTile> actionTiles()
{
    return {
        {"new_sale", "New Sale", Glyph::receipt, "voucher_form", _type("sale"), true},
        {"new_purchase", "New Purchase", Glyph::cart, "voucher_form", _type("purchase")},
        {"payment_in", "Payment In", Glyph::moneyIn, "payment_form", _type("payment_in")},
        {"payment_out", "Payment Out", Glyph::moneyOut, "payment_form", _type("payment_out")},
        {"expense", "Expense", Glyph::wallet, "expense_form", _type("expense")},
        {"other_income", "Other Income", Glyph::trendingUp, "expense_form", _type("income")},
        {"sales_return", "Sales Return", Glyph::undo, "voucher_form", _type("sales_return")},
        {"purchase_return", "Purchase Return", Glyph::redo, "voucher_form", _type("purchase_return")},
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
        {{"parties", "Parties", Glyph::people, "parties", {}}, std::nullopt},
        {{"items", "Items", Glyph::box, "items", {}}, std::nullopt},
        {{"daybook", "Daybook", Glyph::book, "transactions", {}}, std::nullopt},
        {{"appearance", "Appearance", Glyph::palette, "appearance", {}}, std::nullopt},
        {{"bank", "Bank", Glyph::bank, "bank", {}}, Permission::createVoucher},
        {{"manufacturing", "Manufacturing", Glyph::factory, "manufacturing", {}}, Permission::createVoucher},
        {{"purchase_orders", "Purchase Orders", Glyph::clipboard, "purchase_orders", {}}, Permission::createVoucher},
        {{"grn", "GRN", Glyph::inbox, "grn", {}}, Permission::createVoucher},
        {{"quotations", "Quotations", Glyph::tag, "quotations", {}}, Permission::createVoucher},
        {{"sales_orders", "Sales Orders", Glyph::clipboardCheck, "sales_orders", {}}, Permission::createVoucher},
        {{"delivery_challans", "Delivery Challans", Glyph::truck, "delivery_challans", {}}, Permission::createVoucher},
        {{"gst_import", "GST Import", Glyph::fileImport, "gst_import", {}}, Permission::createVoucher},
        {{"reports", "Reports", Glyph::barChart, "reports", {}}, Permission::viewReports},
        {{"health", "Health", Glyph::heart, "health", {}}, Permission::viewReports},
        {{"accounts", "Accounts", Glyph::list, "accounts", {}}, Permission::viewReports},
        {{"ledgers", "Ledgers", Glyph::person, "ledger_picker", {}}, Permission::viewReports},
        {{"ledger_book", "Ledger Book", Glyph::printer, "bulk_print", {}}, Permission::viewReports},
        {{"journal", "Journal", Glyph::notebook, "journals", {}}, Permission::postJournal},
        {{"transfer", "Transfer", Glyph::swap, "transfer", {}}, Permission::postJournal},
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
        entries.push_back({"users", "Users & Access", Glyph::person, {}});
    if (RolePermissions::can(role, Permission::manageSettings)) {
        entries.push_back({"backup", "Backup & Restore", Glyph::restore, {}});
        entries.push_back({"companies", "Companies", Glyph::business, "Switch, add, rename, remove"});
        entries.push_back({"new_window", "New window", Glyph::openInNew, "This company, another window"});
        entries.push_back({"printer", "Receipt Printer", Glyph::printer, {}});
    }
    entries.push_back({"help", "Help", Glyph::help, {}});
    entries.push_back({"password", "Change password", Glyph::key, {}});
    entries.push_back({"signout", "Sign out", Glyph::logout, {}});
    return entries;
}
