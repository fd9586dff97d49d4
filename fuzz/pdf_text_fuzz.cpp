// Fuzzes the PDF text layer readers: stream scanning, Flate inflating, strings in every form, operators
// and positions. None of them may raise; words never hold white space, and no line or word is longer than
// the longest cell.
#include "core/import/pdf_text.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    (void)looksLikePdf(bytes);
    const QString plain = extractPdfText(bytes);
    FUZZ_CHECK(!plain.startsWith(u'\n') && !plain.endsWith(u'\n'));
    const QString rows = extractPdfTextByPosition(bytes);
    FUZZ_CHECK(!rows.startsWith(u'\n') && !rows.endsWith(u'\n'));
    for (const QString &text : {plain, rows}) {
        for (const QStringView line : QStringView(text).split(u'\n'))
            FUZZ_CHECK(line.size() <= kMaxImportedCell);
    }
    for (const QList<PositionedWord> &page : extractPdfWordsByPage(bytes)) {
        for (const PositionedWord &word : page) {
            FUZZ_CHECK(!word.text.isEmpty() && word.text.size() <= kMaxImportedCell);
            for (QChar c : word.text)
                FUZZ_CHECK(!isImportSpace(c));
        }
    }
    return 0;
}
