#include "data/database/gst/gst_import_queries_worker.h"

#include "core/format/money.h"
#include "core/format/printed_numbers.h"
#include "core/import/import_limits.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/sql/sql_value.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

// The party's own rows of the type, from the index (party, type, document number, supplier invoice number)
// alone: no voucher row is read.
const char *const kSaleDuplicates =
    "SELECT COUNT(*) FROM vouchers WHERE party_id = ? AND type = 'sale' AND lower(trim(doc_no)) = ?";
const char *const kPurchaseDuplicates = "SELECT COUNT(*) FROM vouchers WHERE party_id = ? AND type = 'purchase' AND "
                                        "lower(trim(supplier_invoice_no)) = ?";

// A row's failure as the summary words it: a refused value names its field, never the change set.
QString _failureText(const std::exception &e)
{
    if (const auto *invalid = dynamic_cast<const sql::InvalidDataError *>(&e)) {
        QStringList fields;
        for (const sql::ValidationFailure &f : invalid->failures())
            fields << (f.field == "gstin" ? QStringLiteral("the GSTIN must be 15 characters")
                                          : QString::fromStdString(f.field) + QStringLiteral(": ") +
                                                QString::fromStdString(f.message));
        return fields.join(QStringLiteral("; "));
    }
    return QString::fromUtf8(e.what());
}

// What an invoice's voucher holds: the taxable value and the taxes to paise, and the invoice value (or their
// sum when it has none) as the total, the rest in the round-off.
struct VoucherAmounts
{
    double subtotal = 0;
    double tax = 0;
    double total = 0;
    double roundOff = 0;
};

VoucherAmounts _amountsOf(const gstimport::GstInvoiceRow &row)
{
    VoucherAmounts a;
    a.subtotal = r2(row.taxableValue);
    a.tax = r2(row.cgst + row.sgst + row.igst + row.cess);
    a.total = row.invoiceValue > 0 ? r2(row.invoiceValue) : r2(a.subtotal + a.tax);
    a.roundOff = r2(a.total - a.subtotal - a.tax);
    return a;
}

// "Amount too large: …" for an invoice with an amount past kMaxAmount, as read or as its voucher would hold it
// (the rates of one invoice summed); none when it is within.
std::optional<QString> _amountProblem(const gstimport::GstInvoiceRow &row)
{
    if (!row.amountProblem.isEmpty())
        return row.amountProblem;
    const VoucherAmounts a = _amountsOf(row);
    for (const double amount : {row.taxableValue, row.cgst, row.sgst, row.igst, row.cess, row.invoiceValue,
                                a.subtotal, a.tax, a.total, a.roundOff}) {
        if (!isImportableAmount(amount))
            return amountTooLargeText(amount);
    }
    return std::nullopt;
}

// For a sheet with tax columns, the sentence of an invoice whose value is more than ₹1 away from its taxable
// value plus tax (a wrong cell, not a round-off); none when it is within, has no invoice value, or the sheet
// has no tax columns (then the difference is the round-off).
std::optional<QString> _valueProblem(const gstimport::GstInvoiceRow &row)
{
    if (!row.taxColumns || !(row.invoiceValue > 0))
        return std::nullopt;
    const VoucherAmounts a = _amountsOf(row);
    const double taxed = r2(a.subtotal + a.tax);
    if (std::llround(std::abs(a.total - taxed) * 100) <= 100)
        return std::nullopt;
    return QStringLiteral("Invoice value ") + inr(a.total) + QStringLiteral(" does not match taxable value plus tax ") +
           inr(taxed) + QStringLiteral(" (a difference of up to \u20B91 is taken as round-off).");
}

} // namespace

namespace gstimportsql {
const char *const kSaleDuplicateTest = kSaleDuplicates;
const char *const kPurchaseDuplicateTest = kPurchaseDuplicates;
} // namespace gstimportsql

QString _sqliteTrimLower(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    QString out = text.mid(start, end - start);
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

int64_t _findOrCreatePartyForGstImport(sql::Executor &ex, const AppDatabase &db, bool purchases,
                                       const QString &gstin, const QString &partyName)
{
    const QString wanted = purchases ? QStringLiteral("supplier") : QStringLiteral("customer");
    const QString key = gstin.trimmed().toUpper();
    const std::vector<Party> found = db.parties().select(ex, "WHERE \"gstin\" = ? LIMIT 2", {key});
    if (found.size() > 1)
        throw std::runtime_error("More than one party has the GSTIN " + key.toStdString() + ".");
    if (found.size() == 1) {
        const Party &party = found.front();
        if (party.type != QLatin1String("both") && party.type != wanted) {
            PartiesChanges widen;
            widen.type = QStringLiteral("both");
            db.parties().updateById(ex, widen, party.id);
        }
        return party.id;
    }
    PartiesChanges row;
    row.gstin = std::optional<QString>(key);
    row.stateCode = key.size() >= 2 ? std::optional<QString>(key.left(2)) : std::nullopt;
    row.type = wanted;
    const QString name = partyName.trimmed().isEmpty() ? key : partyName.trimmed();
    return db.parties().insert(ex, PartiesChanges::insert(cutImportedText(name, kMaxImportedName), row));
}

GstImportSummary importGstReturnRows(sql::Executor &ex, AppDatabase &db, const QList<gstimport::GstInvoiceRow> &rows,
                                     std::optional<int64_t> createdBy, gstimport::GstReturnKind kind,
                                     const std::function<void(int)> &afterInvoice)
{
    const bool purchases = kind == gstimport::GstReturnKind::purchases;
    const QString type = purchases ? QStringLiteral("purchase") : QStringLiteral("sale");
    const QString notes = QStringLiteral("Imported from ") +
                          (purchases ? QStringLiteral("GSTR-2A") : QStringLiteral("GSTR-1")) + QStringLiteral(" (%1) ") +
                          QStringLiteral("\u2014 no item/quantity detail in the source file.");
    GstImportSummary summary;
    for (const gstimport::GstInvoiceRow &row : gstimport::mergeInvoiceRows(rows)) {
        const auto fail = [&](const QString &error) {
            summary.failures << row.invoiceNo + QStringLiteral(" (") + row.partyName + QStringLiteral("): ") + error;
            ++summary.failed;
        };
        // Refused before anything is written: no party is made for an invoice that cannot be imported.
        if (const std::optional<QString> problem = _amountProblem(row)) {
            fail(*problem);
            continue;
        }
        if (const std::optional<QString> problem = _valueProblem(row)) {
            fail(*problem);
            continue;
        }
        std::optional<int64_t> voucherId;
        std::optional<QString> postingFailure;
        try {
            // Under the write lock: two windows importing one file neither double an invoice nor share a number.
            // The posting runs inside the same transaction, after the voucher is written, so each invoice costs
            // one commit (one flush of the disk) instead of two; a posting that fails is rolled back alone (its
            // own savepoint) and the voucher is still saved and counted as failed, as when posting followed the
            // commit.
            voucherId = sql::transaction(ex, [&]() -> std::optional<int64_t> {
                // A busy database runs this again whole: nothing of an earlier run may stay.
                postingFailure.reset();
                const int64_t party = _findOrCreatePartyForGstImport(ex, db, purchases, row.gstin, row.partyName);
                const auto count = ex.scalar(purchases ? kPurchaseDuplicates : kSaleDuplicates,
                                             {party, _sqliteTrimLower(row.invoiceNo)});
                if (std::get<int64_t>(count) > 0)
                    return std::nullopt;
                const VoucherAmounts amounts = _amountsOf(row);
                const QDateTime date(row.invoiceDate, QTime(0, 0));
                VouchersChanges voucher;
                voucher.partyId = party;
                voucher.subtotal = amounts.subtotal;
                voucher.taxAmount = amounts.tax;
                voucher.roundOff = amounts.roundOff;
                voucher.notes = std::optional<QString>(cutImportedText(notes.arg(row.sheetName), kMaxImportedNotes));
                voucher.createdBy = createdBy;
                if (purchases) {
                    voucher.supplierInvoiceNo = std::optional<QString>(row.invoiceNo);
                    voucher.supplierInvoiceDate = std::optional<QDateTime>(date);
                } else {
                    voucher.docNo = std::optional<QString>(row.invoiceNo);
                }
                const int64_t number = nextVoucherNumber(ex, db, type);
                const int64_t id =
                    db.vouchers().insert(ex, VouchersChanges::insert(type, number, date, amounts.total, voucher));
                try {
                    postVoucher(ex, db, id);
                } catch (const std::exception &e) {
                    postingFailure = _failureText(e);
                }
                return id;
            });
        } catch (const std::exception &e) {
            fail(_failureText(e));
            continue;
        }
        if (!voucherId) {
            ++summary.duplicates;
            continue;
        }
        if (postingFailure)
            fail(*postingFailure);
        else
            ++summary.posted;
        if (afterInvoice)
            afterInvoice(summary.posted + summary.failed + summary.duplicates);
    }
    return summary;
}

QFuture<GstImportSummary> importGstReturnRows(AppDatabase &db, const QList<gstimport::GstInvoiceRow> &rows,
                                              std::optional<int64_t> createdBy, gstimport::GstReturnKind kind)
{
    return db.run([&db, rows, createdBy, kind](sql::Executor &ex) {
        return importGstReturnRows(ex, db, rows, createdBy, kind);
    });
}
