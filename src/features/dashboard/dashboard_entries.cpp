/*
 * Builds the lists behind the home screen's sidebar, action tiles, shortcuts and account menu, as
 * plain data without widgets or stored state. Three of the four functions take the user's role and
 * ask RolePermissions which entries to include; the action tiles are the same for everyone. Each
 * call builds a fresh vector, so a caller holding an earlier result must call again after the role
 * changes.
 */
#include "features/dashboard/dashboard_entries.h"

using auth::Permission;
using auth::RolePermissions;
using auth::UserRole;

namespace {

// The text is read as Latin-1, so type keys should stay plain ASCII.
route::Daybook _daybook(const char *type) { return {.type = QString::fromLatin1(type)}; }

} // namespace

// The first seven entries go to every role; reports and settings follow when the role has the
// matching right, so a role with neither gets seven entries and one with both gets nine.
std::vector<SidebarItem> sidebarItems(UserRole role)
{
    std::vector<SidebarItem> items{
        {"dashboard", "Dashboard", Glyph::home, std::nullopt, true},
        {"sales", "Sales", Glyph::receipt, _daybook("sale")},
        {"purchases", "Purchases", Glyph::cart, _daybook("purchase")},
        {"expenses", "Expenses", Glyph::wallet, _daybook("expense")},
        {"payments", "Payments", Glyph::banknote, _daybook("payment_in")},
        {"parties", "Parties", Glyph::people, route::Parties{}},
        {"items", "Items", Glyph::box, route::Items{}},
    };
    if (RolePermissions::can(role, Permission::viewReports))
        items.push_back({"reports", "Reports", Glyph::barChart, route::Reports{}});
    if (RolePermissions::can(role, Permission::manageSettings))
        items.push_back({"settings", "Settings", Glyph::settings, route::BusinessProfile{}});
    return items;
}

std::vector<ActionTile> actionTiles()
{
    // Just the type is named for the voucher forms, so their other fields keep their defaults. The
    // final true highlights New Sale alone.
    return {
        {"new_sale", "New Sale", Glyph::receipt, route::VoucherForm{.type = "sale"}, true},
        {"new_purchase", "New Purchase", Glyph::cart, route::VoucherForm{.type = "purchase"}},
        {"payment_in", "Payment In", Glyph::moneyIn, route::PaymentForm{"payment_in"}},
        {"payment_out", "Payment Out", Glyph::moneyOut, route::PaymentForm{"payment_out"}},
        {"expense", "Expense", Glyph::wallet, route::ExpenseForm{"expense"}},
        {"other_income", "Other Income", Glyph::trendingUp, route::ExpenseForm{"income"}},
        {"sales_return", "Sales Return", Glyph::undo, route::VoucherForm{.type = "sales_return"}},
        {"purchase_return", "Purchase Return", Glyph::redo, route::VoucherForm{.type = "purchase_return"}},
    };
}

std::vector<QuickAccessTile> visibleTiles(UserRole role)
{
    struct Guarded
    {
        QuickAccessTile tile;
        // Empty means that no permission is asked for: the tile is open to every role.
        std::optional<Permission> right;
    };
    // The loop below copies in table order, so a new tile appears where it is inserted here.
    // Changing an existing id would leave a saved one without its match.
    const std::vector<Guarded> all{
        {{"parties", "Parties", Glyph::people, route::Parties{}}, std::nullopt},
        {{"items", "Items", Glyph::box, route::Items{}}, std::nullopt},
        {{"daybook", "Daybook", Glyph::book, route::Daybook{}}, std::nullopt},
        {{"appearance", "Appearance", Glyph::palette, route::Appearance{}}, std::nullopt},
        {{"bank", "Bank", Glyph::bank, route::Bank{}}, Permission::createVoucher},
        {{"manufacturing", "Manufacturing", Glyph::factory, route::Manufacturing{}}, Permission::createVoucher},
        {{"purchase_orders", "Purchase Orders", Glyph::clipboard, route::PurchaseOrders{}}, Permission::createVoucher},
        {{"grn", "GRN", Glyph::inbox, route::GoodsReceivedNotes{}}, Permission::createVoucher},
        {{"quotations", "Quotations", Glyph::tag, route::Quotations{}}, Permission::createVoucher},
        {{"sales_orders", "Sales Orders", Glyph::clipboardCheck, route::SalesOrders{}}, Permission::createVoucher},
        {{"delivery_challans", "Delivery Challans", Glyph::truck, route::DeliveryChallans{}}, Permission::createVoucher},
        {{"gst_import", "GST Import", Glyph::fileImport, route::GstImport{}}, Permission::createVoucher},
        {{"reports", "Reports", Glyph::barChart, route::Reports{}}, Permission::viewReports},
        {{"health", "Health", Glyph::heart, route::BusinessHealth{}}, Permission::viewReports},
        {{"accounts", "Accounts", Glyph::list, route::Accounts{}}, Permission::viewReports},
        {{"ledgers", "Ledgers", Glyph::person, route::LedgerPicker{}}, Permission::viewReports},
        {{"ledger_book", "Ledger Book", Glyph::printer, route::BulkPrint{}}, Permission::viewReports},
        {{"journal", "Journal", Glyph::notebook, route::Journals{}}, Permission::postJournal},
        {{"transfer", "Transfer", Glyph::swap, route::Transfer{}}, Permission::postJournal},
    };
    std::vector<QuickAccessTile> tiles;
    for (const Guarded &g : all) {
        // The empty check comes first because dereferencing an empty optional is undefined. A role
        // holding viewReports but neither createVoucher nor postJournal gets the four open tiles
        // and the five report ones, nine in all.
        if (!g.right || RolePermissions::can(role, *g.right))
            tiles.push_back(g.tile);
    }
    return tiles;
}

// The two rights are tested separately, so a role may see Users & Access without the four
// manageSettings entries, or the reverse. The last three entries need no right, so the menu is
// never empty.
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
