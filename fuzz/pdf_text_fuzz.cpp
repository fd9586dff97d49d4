// Fuzzes the PDF text layer reader over Poppler: opening the file (its cross-references, repairs, decryption), each
// page's words and the views built from them. None of it may raise; what the file is and its text agree (a file that is empty, no PDF or locked gives no
// text); words never hold white space; no line or word is longer than the longest cell; a one-view reader
// gives the view of the whole reading.
#include "core/import/pdf/pdf_text.h"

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
    FUZZ_CHECK(read.damagedPages >= 0 && read.pagesRead >= 0 && read.pagesRead <= read.pages);
    FUZZ_CHECK(read.wordsByPage.size() == read.pagesRead);
    FUZZ_CHECK(read.readInPart() == (read.pagesRead < read.pages));
    if (read.state == PdfFileState::empty || read.state == PdfFileState::notPdf || read.state == PdfFileState::locked ||
        read.state == PdfFileState::tooLarge) {
        FUZZ_CHECK(!read.hasText() && read.wordsByPage.isEmpty() && !read.decrypted);
    }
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
