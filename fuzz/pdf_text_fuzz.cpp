// Fuzzes the PDF text layer reader: the object reader (cross-references, object streams, the scan of a broken
// file), the filters, the fonts (character maps, encodings, widths), the decryption and the content operators.
// None of it may raise; what the file is and its text agree (a file that is empty, no PDF or locked gives no
// text); words never hold white space; no line or word is longer than the longest cell; a one-view reader
// gives the view of the whole reading.
#include "core/import/pdf_text.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    (void)looksLikePdf(bytes);
    const PdfTextRead read = readPdfText(bytes);
    const QString &plain = read.plain;
    const QString &rows = read.byPosition;
    FUZZ_CHECK(!plain.startsWith(u'\n') && !plain.endsWith(u'\n'));
    FUZZ_CHECK(!rows.startsWith(u'\n') && !rows.endsWith(u'\n'));
    for (const QString &text : {plain, rows}) {
        for (const QStringView line : QStringView(text).split(u'\n'))
            FUZZ_CHECK(line.size() <= kMaxImportedCell);
    }
    FUZZ_CHECK(read.unreadableStreams >= 0 && read.undecodedStrings >= 0);
    if (read.state == PdfFileState::empty || read.state == PdfFileState::notPdf || read.state == PdfFileState::locked) {
        FUZZ_CHECK(!read.hasText() && read.wordsByPage.isEmpty() && !read.decrypted);
    }
    if (read.state == PdfFileState::damaged)
        FUZZ_CHECK(read.unreadableStreams > 0 || !read.hasText());
    bool anyWord = false;
    for (const QList<PositionedWord> &page : read.wordsByPage) {
        for (const PositionedWord &word : page) {
            anyWord = true;
            FUZZ_CHECK(!word.text.isEmpty() && word.text.size() <= kMaxImportedCell);
            for (QChar c : word.text)
                FUZZ_CHECK(!isImportSpace(c));
        }
    }
    FUZZ_CHECK(anyWord == read.hasText());
    FUZZ_CHECK(extractPdfText(bytes) == plain);
    return 0;
}
