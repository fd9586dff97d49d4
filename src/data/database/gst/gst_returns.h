#pragma once

#include "core/accounting/paise.h"
#include "core/gst/gst_return_rules.h" // b2clLimit, which the GSTR-1 tab notes

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;

// The GST returns read from the vouchers: GSTR-1 (outward supplies of a window, usually one month), the input
// credit register and the voucher registers. Windows are half-open [from, to); nothing is written. Amounts are
// summed in whole paise, so every sum is the exact two-decimal sum of the stored amounts; a tax held on a voucher
// without lines is split as its posting splits it (splitHeaderTax). The types live in their own namespace: the
// GST return importer has an unrelated row type of the same name.
namespace gst_returns {

// One sale voucher at one GST rate.
struct GstInvoiceRow
{
    int64_t voucherId = 0;
    QString invoiceNo;
    QDateTime date;
    double invoiceValue = 0; // the whole invoice, over all its rates
    std::optional<QString> gstin;
    QString partyName; // "Cash sale" without a party
    QString placeOfSupply; // "27-Maharashtra", a bare code the state table lacks, or ""
    double rate = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    bool operator==(const GstInvoiceRow &) const = default;
};

// Sales to unregistered buyers summed by place of supply, kind ("INTER" or "INTRA") and rate.
struct GstB2csRow
{
    QString placeOfSupply;
    QString type;
    double rate = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    bool operator==(const GstB2csRow &) const = default;
};

struct GstHsnRow
{
    QString hsn; // "" for items without a code
    QString description;
    QString uqc;
    double quantity = 0; // in the items' base unit
    double totalValue = 0;
    double taxable = 0;
    double rate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    bool operator==(const GstHsnRow &) const = default;
};

struct GstDocRow
{
    QString nature;
    QString fromNo;
    QString toNo;
    int64_t totalNumber = 0; // cancelled ones included
    int64_t cancelled = 0;
    bool operator==(const GstDocRow &) const = default;
};

// CGST + SGST + IGST over rows of a report, summed in paise.
template <class Row> double taxOf(const std::vector<Row> &rows)
{
    PaiseSum total;
    for (const Row &r : rows) {
        total += r.cgst;
        total += r.sgst;
        total += r.igst;
    }
    return total.amount();
}

struct Gstr1Report
{
    QDateTime month;
    QDateTime to;
    std::vector<GstInvoiceRow> b2b;
    std::vector<GstInvoiceRow> b2cl;
    std::vector<GstB2csRow> b2cs;
    std::vector<GstHsnRow> hsn;
    std::vector<GstDocRow> docs;

    double b2bTaxable() const;
    double b2clTaxable() const;
    double b2csTaxable() const;
    double totalTaxable() const;
    // CGST + SGST + IGST over the B2B, B2CL and B2CS rows.
    double totalTax() const;
    // Distinct vouchers among the B2B and B2CL rows.
    int invoiceCount() const;
};

// One purchase at one rate, or one taxed expense.
struct InputCreditRow
{
    QString reference; // "PUR-12", "EXP-4"
    QDateTime date;
    QString party; // "Cash purchase" / "Cash expense" without a party
    std::optional<QString> gstin;
    std::optional<QString> head; // "Purchases", or the expense's account
    double rate = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double total = 0;
    bool operator==(const InputCreditRow &) const = default;
};

struct InputCreditReport
{
    QDateTime month;
    QDateTime to;
    std::vector<InputCreditRow> rows;

    double taxable() const;
    double cgst() const;
    double sgst() const;
    double igst() const;
    double totalCredit() const;
    // The tax of rows whose supplier has no GSTIN.
    double atRisk() const;
    // Rate to [taxable, CGST, SGST, IGST], in the order of each rate's first row.
    std::vector<std::pair<double, std::array<double, 4>>> byRate() const;
};

// One voucher of a register.
struct RegisterEntry
{
    int64_t id = 0;
    QDateTime date;
    QString reference;
    QString party; // "Cash sale" for sales and sales returns, "Cash purchase" otherwise, without a party
    std::optional<QString> gstin;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double total = 0;
    double paid = 0; // see salesRegister: for a sale or a purchase, what the ageing allocates to it
    bool operator==(const RegisterEntry &) const = default;
};

// The register's totals, read by one aggregate query over its vouchers and one over their lines.
struct RegisterSummary
{
    int64_t count = 0;
    double taxable = 0;
    double tax = 0;
    double total = 0;
    double unpaid = 0; // total less paid, not clamped
    bool operator==(const RegisterSummary &) const = default;
};

// GSTR-1, its HSN summary, the input credit register and a register's summary read a window's vouchers in one
// pass. A window holding at least two parts' worth of them (25,000 a part unless set) is read in date ranges at
// once, at most `mostParts` of them (0: as many as the machine reads at once), on connections of their own
// (sql::readInParallel). Tests set small parts.
void setReadParts(size_t vouchersPerPart = 25000, int mostParts = 0);

[[nodiscard]] QFuture<Gstr1Report> gstr1(AppDatabase &db, const QDateTime &from, const QDateTime &to);
[[nodiscard]] QFuture<InputCreditReport> inputCreditRegister(AppDatabase &db, const QDateTime &from,
                                                             const QDateTime &to);
[[nodiscard]] QFuture<std::vector<RegisterEntry>> salesRegister(AppDatabase &db, const QDateTime &from,
                                                                const QDateTime &to, const QString &type,
                                                                const QDateTime &now,
                                                                std::optional<int> limit = std::nullopt,
                                                                int offset = 0);
[[nodiscard]] QFuture<RegisterSummary> registerSummary(AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                                       const QString &type, const QDateTime &now);
} // namespace gst_returns
