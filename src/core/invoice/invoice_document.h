#pragma once

#include "core/gst/registration_type.h"
#include "core/invoice/invoice_template.h"
#include "core/printing/flow_layout.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// One voucher line as an invoice prints it (the item's name, codes and unit already resolved).
struct InvoiceDocLine
{
    std::optional<int64_t> itemId;
    QString name;
    QString itemCode;
    QString hsnCode;
    QString unit;
    QString description;
    double quantity = 0;
    double rate = 0;
    double gstRate = 0; // percent
    double discountPct = 0;
    double amount = 0;
    std::optional<double> mrp;
    std::optional<QString> colour;
    std::optional<QString> size;

    // "Red / M", "Red", "M" or empty: the variant the line sold.
    QString variantLabel() const;
    // The description to print under or beside the name: empty when it only repeats the name.
    QString printedDescription() const;
};

// One row of the size-wise layout: the lines of one item, colour, price, GST rate and discount together.
struct SizeMatrixRow
{
    QString label;
    QString description;
    QString hsnCode;
    std::optional<double> mrp;
    QString unit;
    QHash<QString, double> quantitiesBySize;
    double totalQuantity = 0;
    double rate = 0;
    double amount = 0;
};

struct RateTotals
{
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

// One invoice as printed: everything a layout needs, loaded once from the voucher, its party, its lines and
// the settings. Amounts are as stored on the voucher.
struct InvoiceBill
{
    QString title;
    QString number;
    QDate date;
    bool saleSide = false;
    bool interState = false;
    bool showTax = true;
    std::optional<QString> compositionLine;
    QString sellerName, sellerAddress, sellerPhone, sellerGstin;
    QString partyName, partyAddress, partyPhone, partyGstin;
    QString placeOfSupply;
    std::vector<InvoiceDocLine> lines;
    QStringList sizes;
    std::vector<SizeMatrixRow> sizeRows;
    std::map<double, RateTotals> rateMap; // by GST rate, lowest first
    double subtotal = 0, discount = 0, taxAmount = 0, roundOff = 0, total = 0, amountPaid = 0;
    QString notes;
    QString terms;
    QImage logo; // null when there is none
    QString supplierInvoiceNo;
    QString supplierInvoiceDate; // "dd MMM yyyy", empty when none
    // "CANCELLED — reason" on every page of a cancelled voucher; empty for a valid one.
    QString cancelledMark;

    double balance() const { return total - amountPaid; }
    QString paidLabel() const;
    double subtotalBeforeDiscount() const { return subtotal + discount; }
    QString partyLabel() const;
    bool hasSupplierRef() const { return !supplierInvoiceNo.isEmpty(); }
    QString dateText() const;
};

// The mark a cancelled voucher prints on every page: "CANCELLED", then " — " and the reason when there is one.
QString cancelledMarkText(const std::optional<QString> &reason);

// The invoice title of a voucher type for the business's GST registration.
QString invoiceTitle(const QString &voucherType, GstRegistrationType registration);

// The logo from its stored bytes; null when they are not an image format the writer knows.
QImage invoiceLogo(const std::optional<QByteArray> &bytes);

// Whether the size-wise grouping needs the items' size orders, and which items to read them for.
std::vector<int64_t> itemIdsNeedingSizeOrder(const std::vector<InvoiceDocLine> &lines);
// The size columns and rows of the size-wise layout from the lines and the smallest sort order of each
// size name among the bill's items.
std::pair<QStringList, std::vector<SizeMatrixRow>> buildVariantRows(const std::vector<InvoiceDocLine> &lines,
                                                                    const QHash<QString, int> &sizeOrders);

// Whether the size-wise layout turns the page for this many size columns and this orientation.
bool sizeMatrixLandscape(qsizetype sizeCount, InvoicePageOrientation orientation);

// The document of a bill in a layout, and its PDF bytes.
printing::FlowDocument invoiceDocument(const InvoiceBill &bill, InvoiceTemplate layout,
                                       InvoicePageOrientation orientation);
QByteArray renderInvoicePdf(const InvoiceBill &bill, InvoiceTemplate layout, InvoicePageOrientation orientation);
