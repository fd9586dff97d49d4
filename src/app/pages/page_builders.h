/*
 * Declares the overload set through which a route becomes a page. Opening a route leads to
 * buildRoutePage, which visits the variant and calls the overload for the type it holds; that
 * builder creates the screen and returns it as a plain QWidget. Builders get the navigator by
 * reference and keep using it in callbacks long after they return, so it must outlive the pages.
 * To add a route, add its type to the variant, declare an overload here and define it in the file
 * of its area.
 */
#pragma once

#include "features/common/routes.h"

// Forward declarations are enough, since only references and pointers are used here; the files
// that define builders need the full types.
class Navigator;
class QWidget;

// The builder of each route's page, one overload per route, defined in its area's file beside this one. The
// navigator picks the overload at compile time (buildRoutePage): a route without one here does not compile, one declared and
// not defined does not link.

// accounts_pages.cpp
QWidget *buildPage(const route::Accounts &, Navigator &nav);
// The route may carry a saved callback, which is connected to the form's saved signal.
QWidget *buildPage(const route::AccountForm &, Navigator &nav);
QWidget *buildPage(const route::Ledger &, Navigator &nav);
// Accepts a route without a ledger and then previews an empty one.
QWidget *buildPage(const route::LedgerPdfPreview &, Navigator &nav);
QWidget *buildPage(const route::Journals &, Navigator &nav);
QWidget *buildPage(const route::JournalForm &, Navigator &nav);
QWidget *buildPage(const route::Transfer &, Navigator &nav);

// auth_pages.cpp
QWidget *buildPage(const route::ChangePassword &, Navigator &nav);
QWidget *buildPage(const route::Users &, Navigator &nav);
// A null user in the route gives the form no user to start from.
QWidget *buildPage(const route::UserForm &, Navigator &nav);

// appearance_pages.cpp, help_pages.cpp, settings_pages.cpp (the backup page: it is refused like the settings)
QWidget *buildPage(const route::Appearance &, Navigator &nav);
QWidget *buildPage(const route::Help &, Navigator &nav);
QWidget *buildPage(const route::Backup &, Navigator &nav);

// settings_pages.cpp
QWidget *buildPage(const route::ReceiptPrinter &, Navigator &nav);
QWidget *buildPage(const route::BusinessProfile &, Navigator &nav);
QWidget *buildPage(const route::GstRateSlabs &, Navigator &nav);
QWidget *buildPage(const route::InvoiceSeries &, Navigator &nav);
QWidget *buildPage(const route::SplitFinancialYear &, Navigator &nav);

// items_pages.cpp
QWidget *buildPage(const route::Items &, Navigator &nav);
// Honours two optional callbacks of the route: saved, on the form's savedItem signal, and left,
// when the form is destroyed.
QWidget *buildPage(const route::ItemForm &, Navigator &nav);
QWidget *buildPage(const route::ItemGroups &, Navigator &nav);
QWidget *buildPage(const route::Units &, Navigator &nav);
QWidget *buildPage(const route::BarcodeLabel &, Navigator &nav);

// reports_pages.cpp
QWidget *buildPage(const route::ItemStockLedger &, Navigator &nav);
QWidget *buildPage(const route::Reports &, Navigator &nav);
QWidget *buildPage(const route::LedgerPicker &, Navigator &nav);
QWidget *buildPage(const route::BulkPrint &, Navigator &nav);
QWidget *buildPage(const route::BulkLedgerPdfPreview &, Navigator &nav);
QWidget *buildPage(const route::StatementPdfPreview &, Navigator &nav);

// invoice_pages.cpp
QWidget *buildPage(const route::InvoicePreview &, Navigator &nav);
// The route's title may be empty, in which case a default is used.
QWidget *buildPage(const route::ReceiptPreview &, Navigator &nav);

// vouchers_pages.cpp
QWidget *buildPage(const route::VoucherForm &, Navigator &nav);
QWidget *buildPage(const route::PaymentForm &, Navigator &nav);
QWidget *buildPage(const route::ExpenseForm &, Navigator &nav);
QWidget *buildPage(const route::EditHistory &, Navigator &nav);
QWidget *buildPage(const route::Daybook &, Navigator &nav);

// parties_pages.cpp
QWidget *buildPage(const route::Parties &, Navigator &nav);
QWidget *buildPage(const route::PartyForm &, Navigator &nav);
QWidget *buildPage(const route::PartyDetail &, Navigator &nav);
QWidget *buildPage(const route::PartyLedger &, Navigator &nav);
QWidget *buildPage(const route::Payables &, Navigator &nav);
QWidget *buildPage(const route::Reminders &, Navigator &nav);

// dashboard_pages.cpp
QWidget *buildPage(const route::BusinessHealth &, Navigator &nav);
QWidget *buildPage(const route::Search &, Navigator &nav);
// Choosing a company closes this page and then switches the scope to that company.
QWidget *buildPage(const route::Companies &, Navigator &nav);

// bank_pages.cpp, gst_pages.cpp
QWidget *buildPage(const route::Bank &, Navigator &nav);
QWidget *buildPage(const route::BankRules &, Navigator &nav);
// The rule in the route may be null, which reaches the form as nullopt.
QWidget *buildPage(const route::BankRuleForm &, Navigator &nav);
// This page does not stay beneath the reconcile page it leads to, so going back from there skips
// the import.
QWidget *buildPage(const route::BankImport &, Navigator &nav);
QWidget *buildPage(const route::BankReconcile &, Navigator &nav);
QWidget *buildPage(const route::BankStatements &, Navigator &nav);
QWidget *buildPage(const route::GstImport &, Navigator &nav);

// manufacturing_pages.cpp
QWidget *buildPage(const route::Manufacturing &, Navigator &nav);
QWidget *buildPage(const route::BomForm &, Navigator &nav);
QWidget *buildPage(const route::ProductionForm &, Navigator &nav);
QWidget *buildPage(const route::ProductionDetail &, Navigator &nav);
// Recording a return from here opens the JobWorkReturn page on top, and its end is reported back
// to this one.
QWidget *buildPage(const route::JobWorkChallan &, Navigator &nav);
QWidget *buildPage(const route::JobWorkChallanForm &, Navigator &nav);
QWidget *buildPage(const route::JobWorkReturn &, Navigator &nav);

// order_documents_pages.cpp (quotations, sales orders, purchase orders, delivery challans, goods received)
QWidget *buildPage(const route::Quotations &, Navigator &nav);
QWidget *buildPage(const route::SalesOrders &, Navigator &nav);
QWidget *buildPage(const route::PurchaseOrders &, Navigator &nav);
QWidget *buildPage(const route::DeliveryChallans &, Navigator &nav);
QWidget *buildPage(const route::GoodsReceivedNotes &, Navigator &nav);
QWidget *buildPage(const route::QuotationForm &, Navigator &nav);
// The route has two ids with different meanings, the order's own and that of a source quotation,
// so name the field when setting only the quotation.
QWidget *buildPage(const route::SalesOrderForm &, Navigator &nav);
QWidget *buildPage(const route::PurchaseOrderForm &, Navigator &nav);
// The id in this route is that of the sales order being delivered, not of a challan.
QWidget *buildPage(const route::DeliveryChallanForm &, Navigator &nav);
// Likewise, this id is that of the purchase order being received, not of a goods received note.
QWidget *buildPage(const route::GrnForm &, Navigator &nav);
