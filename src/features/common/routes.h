#pragma once

#include "core/accounting/account_type.h"
#include "core/accounting/financial_year.h"
#include "core/accounting/records.h"
#include "core/company/company_info.h"
#include "core/parties/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

struct AccountLedger;
struct AppUser;
struct BankRule;
struct Item;
struct VoucherPrefill;

// The pages of a company window, one small struct per page carrying what the page opens with. A screen opens
// another with `pages.open(route::Ledger{accountId})`; the window's navigator builds the page from the
// route. Each route's `id` names the page (its object name's stem and its "screenId" property).
//
// To add a page: add its struct here and to `Route` below, declare its builder in app/pages/page_builders.h
// and define it in its area's app/pages/<area>_pages.cpp. A route without a builder does not compile.
namespace route {

// Accounts and journals.
struct Accounts
{
    static constexpr char id[] = "accounts";
};
// An account to edit, or a new account with a fixed type, as a bank ledger, or under a group. `saved`, when
// given, is handed the account as stored after each save.
struct AccountForm
{
    static constexpr char id[] = "account_form";
    std::optional<Account> account{};
    std::optional<AccountType> initialType{};
    bool asBankLedger = false;
    std::optional<int64_t> initialGroupId{};
    std::function<void(const Account &)> saved{};
};
// One account's ledger over today's financial year.
struct Ledger
{
    static constexpr char id[] = "ledger";
    int64_t accountId = 0;
};
struct LedgerPdfPreview
{
    static constexpr char id[] = "ledger_pdf_preview";
    std::shared_ptr<const AccountLedger> ledger;
    QString title;
    std::optional<QString> group{};
    DateRange period{};
    // What names the PDF when the title keeps no letter or digit ("Party-12"); an account's ledger knows its own.
    QString fileFallback{};
};
struct Journals
{
    static constexpr char id[] = "journals";
};
// A manual entry to edit; none for a new one. The page's `saved` gives the entry's id.
struct JournalForm
{
    static constexpr char id[] = "journal_form";
    std::optional<int64_t> entryId{};
};
struct Transfer
{
    static constexpr char id[] = "transfer";
};

// Users and sign-in.
struct ChangePassword
{
    static constexpr char id[] = "change_password";
};
struct Users
{
    static constexpr char id[] = "users";
};
// A login to edit; none for a new one.
struct UserForm
{
    static constexpr char id[] = "user_form";
    std::shared_ptr<const AppUser> user{};
};

struct Appearance
{
    static constexpr char id[] = "appearance";
};
struct Help
{
    static constexpr char id[] = "help";
};
struct Backup
{
    static constexpr char id[] = "backup";
};

// Settings: each is refused with a note to a role that may not change the business settings.
struct ReceiptPrinter
{
    static constexpr char id[] = "printer";
};
struct BusinessProfile
{
    static constexpr char id[] = "settings";
};
struct GstRateSlabs
{
    static constexpr char id[] = "gst_rate_slabs";
};
struct InvoiceSeries
{
    static constexpr char id[] = "invoice_series";
};
struct SplitFinancialYear
{
    static constexpr char id[] = "split_financial_year";
};

// Items.
struct Items
{
    static constexpr char id[] = "items";
};
// An item to edit (none for a new one, named `suggestedName`). `saved`, when given, is handed the item as
// stored after a save; `left`, when given, is called when the page goes (saved or not).
struct ItemForm
{
    static constexpr char id[] = "item_form";
    std::optional<int64_t> itemId{};
    QString suggestedName{};
    std::function<void(const Item &)> saved{};
    std::function<void()> left{};
};
struct ItemGroups
{
    static constexpr char id[] = "item_groups";
};
struct Units
{
    static constexpr char id[] = "units";
};
struct BarcodeLabel
{
    static constexpr char id[] = "barcode_label";
    QString name;
    QString code;
};
// One item's stock ledger over today's financial year; a row opens its voucher's preview.
struct ItemStockLedger
{
    static constexpr char id[] = "item_stock_ledger";
    int64_t itemId = 0;
};

// Reports.
struct Reports
{
    static constexpr char id[] = "reports";
};
struct LedgerPicker
{
    static constexpr char id[] = "ledger_picker";
};
struct BulkPrint
{
    static constexpr char id[] = "bulk_print";
};
// A finished ledger book.
struct BulkLedgerPdfPreview
{
    static constexpr char id[] = "bulk_ledger_pdf_preview";
    QByteArray bytes;
};
// A finished statement (trial balance, profit and loss, balance sheet) under its title, offered as `fileName`.
struct StatementPdfPreview
{
    static constexpr char id[] = "statement_pdf_preview";
    QString title;
    QByteArray bytes;
    QString fileName;
};

// Vouchers.
// A saved sale, purchase or return as its invoice, to print, share and send.
struct InvoicePreview
{
    static constexpr char id[] = "invoice_preview";
    int64_t voucherId = 0;
};
// A money voucher's receipt, titled by its voucher type.
struct ReceiptPreview
{
    static constexpr char id[] = "receipt_preview";
    int64_t voucherId = 0;
    QString title = QStringLiteral("Receipt");
};
// "sale", "purchase", "sales_return" or "purchase_return"; a voucher to edit, or a new invoice pre-filled
// from an order document. After a save the form gives way to the invoice preview.
struct VoucherForm
{
    static constexpr char id[] = "voucher_form";
    QString type = QStringLiteral("sale");
    std::optional<int64_t> voucherId{};
    std::shared_ptr<const VoucherPrefill> prefill{};
};
// "payment_in" or "payment_out"; a voucher to edit.
struct PaymentForm
{
    static constexpr char id[] = "payment_form";
    QString type = QStringLiteral("payment_in");
    std::optional<int64_t> voucherId{};
};
// "expense" or "income"; a voucher to edit. The page's `saved` follows a save.
struct ExpenseForm
{
    static constexpr char id[] = "expense_form";
    QString type = QStringLiteral("expense");
    std::optional<int64_t> voucherId{};
};
// The audit rows of one saved voucher, newest first.
struct EditHistory
{
    static constexpr char id[] = "edit_history";
    int64_t voucherId = 0;
};
// The day book: one voucher type alone, and a half-open range shown at first.
struct Daybook
{
    static constexpr char id[] = "transactions";
    std::optional<QString> type{};
    std::optional<DateRange> range{};
};

// Parties.
struct Parties
{
    static constexpr char id[] = "parties";
};
// A party to edit (`party`, else read by `partyId`), or a new party with an optional name, type and GSTIN.
// The page's saved(qint64) hands the saved party's id back.
struct PartyForm
{
    static constexpr char id[] = "party_form";
    std::optional<Party> party{};
    std::optional<int64_t> partyId{};
    std::optional<QString> presetName{};
    std::optional<QString> presetType{};
    std::optional<QString> presetGstin{};
};
// A party's page: built at once from `party`, else after its row has been read by `partyId`.
struct PartyDetail
{
    static constexpr char id[] = "party_detail";
    std::optional<Party> party{};
    int64_t partyId = 0;
};
// A party's ledger over today's financial year.
struct PartyLedger
{
    static constexpr char id[] = "party_ledger";
    int64_t partyId = 0;
    QString partyName;
};
struct Payables
{
    static constexpr char id[] = "payables";
};
struct Reminders
{
    static constexpr char id[] = "reminders";
};

// The home screen's own pages.
struct BusinessHealth
{
    static constexpr char id[] = "health";
};
struct Search
{
    static constexpr char id[] = "search";
    QString query{};
};
// The company picker over the window's company, on the companies of the registry as read: switch, add, rename
// or remove.
struct Companies
{
    static constexpr char id[] = "companies";
    QList<CompanyInfo> companies{};
};

struct Bank
{
    static constexpr char id[] = "bank";
};
struct BankRules
{
    static constexpr char id[] = "bank_rules";
};
// A matching rule to edit; none for a new one.
struct BankRuleForm
{
    static constexpr char id[] = "bank_rule_form";
    std::shared_ptr<const BankRule> rule{};
};
// The statement import, the reconcile screen and the statements list of one money account.
struct BankImport
{
    static constexpr char id[] = "bank_import";
    Account account;
};
struct BankReconcile
{
    static constexpr char id[] = "bank_reconcile";
    Account account;
};
struct BankStatements
{
    static constexpr char id[] = "bank_statements";
    Account account;
};
struct GstImport
{
    static constexpr char id[] = "gst_import";
};

// Manufacturing.
struct Manufacturing
{
    static constexpr char id[] = "manufacturing";
};
// A recipe to edit; none for a new one.
struct BomForm
{
    static constexpr char id[] = "bom_form";
    std::optional<int64_t> bomId{};
};
struct ProductionForm
{
    static constexpr char id[] = "production_form";
};
struct ProductionDetail
{
    static constexpr char id[] = "production_detail";
    int64_t voucherId = 0;
};
struct JobWorkChallan
{
    static constexpr char id[] = "jobwork_challan";
    int64_t challanId = 0;
};
// A new job-work challan: "sent" or "received".
struct JobWorkChallanForm
{
    static constexpr char id[] = "jobwork_challan_form";
    QString direction;
};
// The return against a challan.
struct JobWorkReturn
{
    static constexpr char id[] = "jobwork_return";
    int64_t challanId = 0;
};

// Order documents: the lists, the three order forms (a document to edit; a sales order also made from a
// quotation) and the two forms that move goods against an order.
struct Quotations
{
    static constexpr char id[] = "quotations";
};
struct SalesOrders
{
    static constexpr char id[] = "sales_orders";
};
struct PurchaseOrders
{
    static constexpr char id[] = "purchase_orders";
};
struct DeliveryChallans
{
    static constexpr char id[] = "delivery_challans";
};
struct GoodsReceivedNotes
{
    static constexpr char id[] = "grn";
};
struct QuotationForm
{
    static constexpr char id[] = "quotation_form";
    std::optional<int64_t> voucherId{};
};
struct SalesOrderForm
{
    static constexpr char id[] = "sales_order_form";
    std::optional<int64_t> voucherId{};
    std::optional<int64_t> quotationId{};
};
struct PurchaseOrderForm
{
    static constexpr char id[] = "purchase_order_form";
    std::optional<int64_t> voucherId{};
};
struct DeliveryChallanForm
{
    static constexpr char id[] = "delivery_challan_form";
    int64_t orderId = 0;
};
struct GrnForm
{
    static constexpr char id[] = "grn_form";
    int64_t orderId = 0;
};

} // namespace route

// Any page of a company window. A struct rather than an alias, so headers can name it ahead.
struct Route : std::variant<
                   // Accounts and journals.
                   route::Accounts, route::AccountForm, route::Ledger, route::LedgerPdfPreview, route::Journals,
                   route::JournalForm, route::Transfer,
                   // Users, appearance, help, backup and settings.
                   route::ChangePassword, route::Users, route::UserForm, route::Appearance, route::Help,
                   route::Backup, route::ReceiptPrinter, route::BusinessProfile, route::GstRateSlabs,
                   route::InvoiceSeries, route::SplitFinancialYear,
                   // Items and reports.
                   route::Items, route::ItemForm, route::ItemGroups, route::Units, route::BarcodeLabel,
                   route::ItemStockLedger, route::Reports, route::LedgerPicker, route::BulkPrint,
                   route::BulkLedgerPdfPreview, route::StatementPdfPreview,
                   // Vouchers.
                   route::InvoicePreview, route::ReceiptPreview, route::VoucherForm, route::PaymentForm,
                   route::ExpenseForm, route::EditHistory, route::Daybook,
                   // Parties.
                   route::Parties, route::PartyForm, route::PartyDetail, route::PartyLedger, route::Payables,
                   route::Reminders,
                   // Home, bank and GST.
                   route::BusinessHealth, route::Search, route::Companies, route::Bank, route::BankRules,
                   route::BankRuleForm, route::BankImport, route::BankReconcile, route::BankStatements,
                   route::GstImport,
                   // Manufacturing.
                   route::Manufacturing, route::BomForm, route::ProductionForm, route::ProductionDetail,
                   route::JobWorkChallan, route::JobWorkChallanForm, route::JobWorkReturn,
                   // Order documents.
                   route::Quotations, route::SalesOrders, route::PurchaseOrders, route::DeliveryChallans,
                   route::GoodsReceivedNotes, route::QuotationForm, route::SalesOrderForm, route::PurchaseOrderForm,
                   route::DeliveryChallanForm, route::GrnForm>
{
    using variant::variant;
};

// The page id of `route` ("ledger", "voucher_form", …).
QString routeId(const Route &route);
