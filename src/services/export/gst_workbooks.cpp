/*
 * Fills two workbooks from GST reports that are already computed, one for outward supplies and one
 * for input credit. Each opens with a summary sheet under the shared title block, followed by
 * detail sheets that copy the report's rows. The period line, the title and the row dates come
 * from the helpers in report_workbooks.h, so these files read like the other reports. Cells are
 * placed by position alone, so a header list and the row below it must name the same columns in
 * the same order.
 */
#include "services/export/gst_workbooks.h"

#include "core/format/printed_numbers.h"
#include "services/export/report_workbooks.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace gst_returns;

namespace {

Sheet::Row _header(std::initializer_list<const char *> names)
{
    Sheet::Row row;
    for (const char *name : names)
        row.push_back(t(name, true));
    return row;
}

// Counts vouchers rather than rows by gathering the ids in a set. Three rows with the voucher ids
// 7, 7 and 9 give 2, so a voucher that takes several rows is still one invoice in the summary.
int _vouchers(const std::vector<GstInvoiceRow> &rows)
{
    QSet<int64_t> ids;
    for (const GstInvoiceRow &r : rows)
        ids.insert(r.voucherId);
    return int(ids.size());
}


} // namespace

QString gstRateLabel(double rate)
{
    // Rates that round to the same whole number get the same label, so the label serves for
    // display and must not be used as a key.
    return wholeGstRateText(rate) + QLatin1Char('%');
}

Workbook gstr1Workbook(const Gstr1Report &report, const QString &businessName, const QString &companyGstin)
{
    Workbook workbook;
    // Every sheet is filled completely before the next one is added, so no Sheet reference is used
    // after a later addSheet call. Keep that order when adding a sheet.
    Sheet &summary = workbook.addSheet(QStringLiteral("Summary"), {34, 16, 16, 16, 16});
    // The printed period ends on the day before report.to, because _range takes its end as
    // exclusive.
    _title(summary, businessName, QStringLiteral("GSTR-1 \u2014 Outward Supplies"), _range(report.month, report.to));
    summary.add({t("GSTIN"), t(companyGstin.isEmpty() ? QStringLiteral("(not set)") : companyGstin)});
    summary.addBlank();
    summary.add(_header({"Section", "Invoices", "Taxable value", "Tax"}));
    summary.add({t("B2B \u2014 registered buyers"), n(_vouchers(report.b2b)), n(report.b2bTaxable()),
                 n(taxOf(report.b2b))});
    summary.add({t("B2CL \u2014 large inter-state, unregistered"), n(_vouchers(report.b2cl)), n(report.b2clTaxable()),
                 n(taxOf(report.b2cl))});
    // The invoice cell stays empty here: these rows are written by rate and place of supply,
    // without an invoice number to count.
    summary.add({t("B2CS \u2014 other retail"), Cell(), n(report.b2csTaxable()), n(taxOf(report.b2cs))});
    summary.add({t("Total", true), n(report.invoiceCount(), true), n(report.totalTaxable(), true),
                 n(report.totalTax(), true)});

    Sheet &b2b = workbook.addSheet(QStringLiteral("b2b"), {18, 24, 14, 12, 14, 22, 10, 14, 10, 14, 12, 12, 12});
    b2b.add(_header({"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date", "Invoice Value",
                     "Place Of Supply", "Reverse Charge", "Invoice Type", "Rate", "Taxable Value", "Cess Amount", "CGST",
                     "SGST", "IGST"}));
    // Reverse charge and invoice type are the same fixed text on every row; nothing in the report
    // row feeds them. A missing GSTIN becomes an empty text, which keeps the later cells in their
    // columns.
    for (const GstInvoiceRow &r : report.b2b)
        b2b.add({t(r.gstin.value_or(QString())), t(r.partyName), t(r.invoiceNo), t(_date(r.date.date())), n(r.invoiceValue),
                 t(r.placeOfSupply), t("N"), t("Regular B2B"), n(r.rate), n(r.taxable), n(0), n(r.cgst), n(r.sgst),
                 n(r.igst)});

    Sheet &b2cl = workbook.addSheet(QStringLiteral("b2cl"), {14, 12, 14, 22, 10, 14, 12, 12});
    b2cl.add(_header({"Invoice Number", "Invoice date", "Invoice Value", "Place Of Supply", "Rate", "Taxable Value",
                      "Cess Amount", "IGST"}));
    // This sheet has an IGST column but none for CGST and SGST, as its section holds inter-state
    // sales.
    for (const GstInvoiceRow &r : report.b2cl)
        b2cl.add({t(r.invoiceNo), t(_date(r.date.date())), n(r.invoiceValue), t(r.placeOfSupply), n(r.rate), n(r.taxable),
                  n(0), n(r.igst)});

    Sheet &b2cs = workbook.addSheet(QStringLiteral("b2cs"), {12, 10, 22, 14, 12, 12, 12, 12});
    b2cs.add(_header({"Type", "Rate", "Place Of Supply", "Taxable Value", "Cess Amount", "CGST", "SGST", "IGST"}));
    for (const GstB2csRow &r : report.b2cs)
        b2cs.add({t("OE"), n(r.rate), t(r.placeOfSupply), n(r.taxable), n(0), n(r.cgst), n(r.sgst), n(r.igst)});

    Sheet &hsn = workbook.addSheet(QStringLiteral("hsn"), {14, 30, 16, 12, 14, 14, 10, 12, 12, 12});
    hsn.add(_header({"HSN", "Description", "UQC", "Total Quantity", "Total Value", "Taxable Value", "Rate", "CGST", "SGST",
                     "IGST"}));
    // A blank HSN code is spelled out as "(no HSN)", so that the goods without a code stand out in
    // the sheet.
    for (const GstHsnRow &r : report.hsn)
        hsn.add({t(r.hsn.isEmpty() ? QStringLiteral("(no HSN)") : r.hsn), t(r.description), t(r.uqc), n(r.quantity),
                 n(r.totalValue), n(r.taxable), n(r.rate), n(r.cgst), n(r.sgst), n(r.igst)});

    Sheet &docs = workbook.addSheet(QStringLiteral("docs"), {34, 16, 16, 12, 12});
    docs.add(_header({"Nature of Document", "Sr. No. From", "Sr. No. To", "Total Number", "Cancelled"}));
    for (const GstDocRow &r : report.docs)
        docs.add({t("Invoices for outward supply"), t(r.fromNo), t(r.toNo), n(double(r.totalNumber)),
                  n(double(r.cancelled))});
    return workbook;
}

Workbook inputCreditWorkbook(const InputCreditReport &report, const QString &businessName)
{
    Workbook workbook;
    Sheet &summary = workbook.addSheet(QStringLiteral("Summary"), {30, 16, 16, 16, 16});
    _title(summary, businessName, QStringLiteral("Input Tax Credit Register"), _range(report.month, report.to));
    summary.add(_header({"GST rate", "Taxable value", "CGST", "SGST", "IGST"}));
    auto rates = report.byRate();
    // The report's order of rates is not relied on: this sorts a copy by ascending rate, so the
    // report itself stays as it was.
    std::stable_sort(rates.begin(), rates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The four sums are read by index and must stay in the order of the header: taxable value,
    // CGST, SGST, IGST.
    for (const auto &[rate, sums] : rates)
        summary.add({t(gstRateLabel(rate)), n(sums[0]), n(sums[1]), n(sums[2]), n(sums[3])});
    summary.add({t("Total", true), n(report.taxable(), true), n(report.cgst(), true), n(report.sgst(), true),
                 n(report.igst(), true)});
    summary.addBlank();
    summary.add({t("Total credit available"), n(report.totalCredit())});
    // This line appears only when some credit is at risk. It names a part of the total above it,
    // not a further amount to add.
    if (report.atRisk() > 0)
        summary.add({t("Of which not claimable \u2014 supplier GSTIN missing"), n(report.atRisk())});

    Sheet &sheet = workbook.addSheet(QStringLiteral("Register"), {12, 12, 24, 18, 20, 10, 14, 12, 12, 12, 14, 12});
    sheet.add(_header({"Date", "Reference", "Supplier", "Supplier GSTIN", "Head", "Rate", "Taxable value", "CGST", "SGST",
                       "IGST", "Invoice total", "Claimable"}));
    for (const InputCreditRow &r : report.rows) {
        // A GSTIN that is absent and one stored as an empty text both count as missing, and both
        // give "No" in the last column.
        const bool claimable = r.gstin && !r.gstin->isEmpty();
        sheet.add({t(_date(r.date.date())), t(r.reference), t(r.party), t(r.gstin.value_or(QString())),
                   t(r.head.value_or(QString())), n(r.rate), n(r.taxable), n(r.cgst), n(r.sgst), n(r.igst), n(r.total),
                   t(claimable ? QStringLiteral("Yes") : QStringLiteral("No \u2014 GSTIN missing"))});
    }
    return workbook;
}
