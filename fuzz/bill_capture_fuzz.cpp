// Fuzzes the supplier bill reading with one input read two ways: as the text of a PDF, and as a grid of cells
// (the input as delimited text) for the sheets reading. Nothing may raise; every captured quantity and rate is
// finite, and the counts agree with the fields.
#include "core/import/supplier_bill_parser.h"
#include "core/import/table_reader.h"

#include "fuzz_support.h"

#include <cmath>

namespace {

void checkBill(const CapturedBill &bill)
{
    for (const CapturedLine &line : bill.lines) {
        FUZZ_CHECK(std::isfinite(line.qty));
        FUZZ_CHECK(std::isfinite(line.rate));
        FUZZ_CHECK(std::isfinite(line.gstRate));
        FUZZ_CHECK(!line.description.isEmpty());
    }
    for (const auto *field : {&bill.taxable, &bill.tax, &bill.total})
        FUZZ_CHECK(!field->value || std::isfinite(*field->value));
    FUZZ_CHECK(!bill.date.value || bill.date.value->isValid());
    FUZZ_CHECK(bill.fieldsFound() >= 0 && bill.fieldsFound() <= 7);
    FUZZ_CHECK(!bill.isEmpty() || (!bill.invoiceNo.found() && bill.lines.empty()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    checkBill(captureFromText(text));
    checkBill(captureFromSheets({TableSheet{QStringLiteral("Sheet1"), parseDelimited(text)}}));
    return 0;
}
