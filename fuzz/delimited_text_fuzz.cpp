// Fuzzes the delimited-text road: decoding (UTF-8 with or without mark, else Latin-1), delimiter detection
// and parsing, with whether the end of the text cuts off its last row. It never fails, and every cell comes out
// trimmed.
#include "core/import/tables/table_reader.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    if (bytes.size() > 4 && bytes.startsWith("PK\x03\x04"))
        return 0; // that is the workbook road, fuzzed on its own
    const QList<TableSheet> sheets = readTableBytes(bytes, QStringLiteral("statement.csv"));
    FUZZ_CHECK(sheets.size() == 1);
    FUZZ_CHECK(sheets[0].name == QStringLiteral("Sheet1"));
    checkRows(sheets[0].rows);

    const DelimitedRows read = readDelimited(QString::fromUtf8(bytes));
    const QList<QStringList> &rows = read.rows;
    checkRows(rows);
    for (const QStringList &row : rows)
        FUZZ_CHECK(!row.isEmpty());
    // A cut-off last row is a row; it needs a row before it unless the text ends inside quotes.
    FUZZ_CHECK(!read.lastRowCut || !rows.isEmpty());
    FUZZ_CHECK(rows == parseDelimited(QString::fromUtf8(bytes)));
    return 0;
}
