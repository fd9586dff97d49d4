// Fuzzes the supplier bill reading with one input read three ways: as a text's lines, as a grid of cells (the
// input as delimited text) for the sheets reading, and as a PDF page's words placed by the input itself (each
// line a baseline, its words spread by their lengths and first characters, so rows and columns overlap). The
// first GSTIN of the input is given as the company's own. Nothing may raise and every read ends; every captured
// quantity and rate is finite, no figure or line goes past the largest amount, names are cut to a name's
// length, the counts agree with the fields, and the supplier's GSTIN is never the company's own. Inputs run to
// 4 KB (fuzz/CMakeLists.txt), where the longest rows of a bill are.
#include "core/import/bills/supplier_bill_parser.h"
#include "core/import/tables/table_reader.h"
#include "core/import/tables/value_parsers.h"

#include "fuzz_support.h"

#include <cmath>

namespace {

void checkBill(const CapturedBill &bill, const BillReadContext &context)
{
    FUZZ_CHECK(!bill.gstin.value || context.ownGstin.isEmpty() || *bill.gstin.value != context.ownGstin);
    for (const CapturedLine &line : bill.lines) {
        FUZZ_CHECK(std::isfinite(line.qty));
        FUZZ_CHECK(isImportableAmount(line.rate) && isImportableAmount(line.qty * line.rate));
        FUZZ_CHECK(std::isfinite(line.gstRate));
        FUZZ_CHECK(!line.description.isEmpty() && line.description.size() <= kMaxImportedDescription);
        FUZZ_CHECK(line.unit.size() <= kMaxImportedName);
    }
    for (const auto *field : {&bill.taxable, &bill.tax, &bill.total})
        FUZZ_CHECK(!field->value || isImportableAmount(*field->value));
    FUZZ_CHECK(!bill.supplierName.value || bill.supplierName.value->size() <= kMaxImportedName);
    FUZZ_CHECK(!bill.date.value || bill.date.value->isValid());
    FUZZ_CHECK(bill.fieldsFound() >= 0 && bill.fieldsFound() <= 7);
    FUZZ_CHECK(!bill.isEmpty() || (!bill.invoiceNo.found() && bill.lines.empty()));
}

QList<QList<PositionedWord>> placedWords(const QString &text)
{
    QList<PositionedWord> words;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double x = 40;
        const double y = 800 - double(i % 64) * 11.5 + double(lines[i].size() % 3);
        for (const QString &w : lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            words.push_back({w, x, x + 4.2 * double(w.size()), y});
            x += 4.2 * double(w.size()) + double(w.front().unicode() % 40);
        }
    }
    return {words};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const BillReadContext context{findGstin(text).value_or(QString())};
    checkBill(captureFromText(text, context), context);
    checkBill(captureFromPdfWords(placedWords(text), context), context);
    checkBill(captureFromSheets({TableSheet{QStringLiteral("Sheet1"), parseDelimited(text)}}, context), context);
    return 0;
}
