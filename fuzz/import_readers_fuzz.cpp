// Fuzzes the list of import readers: the first byte picks the file's name (a statement's, a workbook's, an old
// .xls, a PDF, a TSV under an upper-case extension, or a name without one), the rest is the file, read as a bank
// statement, a GST return and a supplier's bill. A reading either says why in words or gives what it read: a
// statement's lines or rows, a return's invoices. Only a workbook's damaged part may escape, as a runtime error
// for the shared error text; the bill reading never raises.
#include "core/import/import_readers.h"

#include "fuzz_support.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const names[] = {"file.csv", "file.xlsx", "file.xls", "file.pdf", "file.TSV", "file"};
    const ImportFile file{fuzzBytes(data + 1, size - 1), QString::fromLatin1(names[data[0] % 6])};
    try {
        const StatementRead read = readStatement(file);
        FUZZ_CHECK(read.error ? !read.error->isEmpty() && !read.parsed : read.parsed || !read.rows.isEmpty());
        FUZZ_CHECK(!read.fromPdf || read.rows.isEmpty());
        FUZZ_CHECK(!read.parsed || read.fromPdf || read.detected);
        checkRows(read.rows);
    } catch (const std::runtime_error &) {
        FUZZ_CHECK(file.extension() == QLatin1String("xlsx") || file.bytes.startsWith("PK\x03\x04"));
    }
    const std::optional<GstReturnRead> refused = readImportByName(gstReturnReaders(), file.name);
    FUZZ_CHECK(!refused || (refused->error && !refused->result));
    try {
        const GstReturnRead read = readGstReturn(file);
        FUZZ_CHECK(read.error ? !read.error->isEmpty() && !read.result : read.result && !read.result->rows.isEmpty());
        FUZZ_CHECK(!refused || read.error == refused->error);
    } catch (const std::runtime_error &) {
        FUZZ_CHECK(!refused && (file.extension() == QLatin1String("xlsx") || file.bytes.startsWith("PK\x03\x04")));
    }
    const BillRead bill = readBill(file);
    FUZZ_CHECK(!bill.notice || (!bill.notice->isEmpty() && bill.bill.lines.empty()));
    return 0;
}
