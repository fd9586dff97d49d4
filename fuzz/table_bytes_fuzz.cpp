// Fuzzes readTableBytes through both of its roads: the first byte picks the file name (workbook, delimited
// text or old .xls), the rest is the file. Workbooks are seeded with small XLSX packages.
#include "core/import/tables/table_reader.h"

#include "fuzz_support.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const names[] = {"statement.xlsx", "statement.csv", "statement.xls", "Statement.XLSM",
                                        "statement.txt"};
    const QString name = QString::fromLatin1(names[data[0] % 5]);
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    const bool workbook =
        (bytes.size() > 4 && bytes.startsWith("PK\x03\x04")) || name.endsWith(u".xlsx") || name.endsWith(u".XLSM");
    try {
        const QList<TableSheet> sheets = readTableBytes(bytes, name);
        FUZZ_CHECK(!sheets.isEmpty());
        FUZZ_CHECK(workbook || sheets.size() == 1);
        for (const TableSheet &sheet : sheets) {
            FUZZ_CHECK(!sheet.name.isEmpty());
            FUZZ_CHECK(sheet.name.size() <= kMaxImportedName || !workbook);
            checkRows(sheet.rows);
            FUZZ_CHECK(!sheet.lastRowCut || (!workbook && !sheet.rows.isEmpty()));
            for (const QStringList &row : sheet.rows)
                FUZZ_CHECK(row.size() <= kMaxWorkbookColumns || !workbook);
        }
    } catch (const TableReadException &e) {
        FUZZ_CHECK(!e.message.isEmpty());
    } catch (const std::runtime_error &) {
        FUZZ_CHECK(workbook); // delimited text never fails
    }
    return 0;
}
