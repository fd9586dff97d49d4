// Fuzzes the GST return workbook parser with grids made from arbitrary text: a form feed starts a sheet, each
// sheet's first line is its name and the rest is read as delimited text. Only the parser's own refusal may
// escape; every row it gives has a GSTIN, an invoice number, a valid date and finite amounts, names and numbers
// within their lengths, an amount problem named whenever an amount is past the largest, and merging the rows by
// invoice never adds or loses taxable value.
#include "core/import/gst/gst_return_parser.h"
#include "core/import/tables/table_reader.h"

#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    QList<TableSheet> sheets;
    for (const QString &part : text.split(u'\f')) {
        const qsizetype newline = part.indexOf(u'\n');
        TableSheet sheet;
        sheet.name = newline < 0 ? part : part.left(newline);
        sheet.rows = newline < 0 ? QList<QStringList>() : parseDelimited(part.mid(newline + 1));
        sheets << sheet;
    }
    try {
        const gstimport::GstParseResult result = gstimport::parseGstReturnWorkbook(sheets);
        double taxable = 0;
        for (const gstimport::GstInvoiceRow &row : result.rows) {
            FUZZ_CHECK(!row.gstin.isEmpty());
            FUZZ_CHECK(!row.invoiceNo.isEmpty());
            FUZZ_CHECK(row.invoiceDate.isValid());
            for (double v : {row.invoiceValue, row.taxableValue, row.cgst, row.sgst, row.igst, row.cess}) {
                FUZZ_CHECK(std::isfinite(v));
                FUZZ_CHECK(isImportableAmount(v) || !row.amountProblem.isEmpty());
            }
            FUZZ_CHECK(row.partyName.size() <= kMaxImportedName);
            FUZZ_CHECK(row.invoiceNo.size() <= kMaxImportedReference);
            taxable += row.taxableValue;
        }
        FUZZ_CHECK(result.missingKeyRows >= 0 && result.badDateRows >= 0);
        double merged = 0;
        for (const gstimport::GstInvoiceRow &row : gstimport::mergeInvoiceRows(result.rows))
            merged += row.taxableValue;
        FUZZ_CHECK(!std::isfinite(taxable) || std::abs(merged - taxable) <= 1e-6 * (1 + std::abs(taxable)));
    } catch (const gstimport::GstParseException &e) {
        FUZZ_CHECK(!e.message.isEmpty());
    }
    return 0;
}
