#include "core/import/import_cancel.h"
#include "core/import/pdf/pdf_text.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace pdf_states_test {

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/pdf/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// True when every word read stands in the whole file's text, in the same order: what a damaged or cut file
// gives is the file's own text with parts left out, never something else.
bool isPartOf(const QStringList &read, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &word : read) {
        while (at < whole.size() && whole[at] != word)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

// A file protected by an owner password alone reads as every viewer reads it, whatever the handler's method; one
// that needs a user password is locked and gives nothing.
TEST(PdfStates, OpensFilesThatNeedNoPassword)
{
    const QString list = readPdfText(fixture("three_page_list.pdf")).byPosition;
    const QString bill = readPdfText(fixture("small_bill_dejavu.pdf")).byPosition;
    ASSERT_TRUE(bill.contains(QStringLiteral("₹640.00")));
    const struct
    {
        const char *file;
        const QString &text;
    } opened[] = {
        {"encrypted_rc4_40.pdf", list},     {"encrypted_rc4_128.pdf", list}, {"encrypted_aes_128.pdf", list},
        {"encrypted_aes_256_r5.pdf", list}, {"encrypted_aes_256.pdf", bill},
    };
    for (const auto &c : opened) {
        SCOPED_TRACE(c.file);
        const PdfTextRead read = readPdfText(fixture(QString::fromLatin1(c.file)));
        EXPECT_EQ(read.state, PdfFileState::whole);
        EXPECT_TRUE(read.decrypted);
        EXPECT_EQ(read.byPosition, c.text);
    }
    const PdfTextRead locked = readPdfText(fixture("encrypted_locked.pdf"));
    EXPECT_EQ(locked.state, PdfFileState::locked);
    EXPECT_FALSE(locked.decrypted);
    EXPECT_FALSE(locked.hasText());
    EXPECT_TRUE(locked.wordsByPage.isEmpty());
    EXPECT_FALSE(readPdfText(fixture("three_page_list.pdf")).decrypted);
}

// A file cut short, or with a page whose content gives errors, says so. A cut file gives the file's own text with
// parts left out (this one's catalog is in its cut-off end: nothing reads); a damaged page gives what Poppler
// makes of it, the other pages read whole.
TEST(PdfStates, SaysAFileIsCutOrDamagedAndKeepsWhatReadsSafely)
{
    const QString whole = readPdfText(fixture("three_page_list.pdf")).byPosition;
    const QStringList wholeWords = wordsOf(whole);

    const PdfTextRead cut = readPdfText(fixture("three_page_list_cut.pdf"));
    EXPECT_EQ(cut.state, PdfFileState::incomplete);
    EXPECT_TRUE(isPartOf(wordsOf(cut.byPosition), wholeWords));

    const PdfTextRead damaged = readPdfText(fixture("three_page_list_damaged.pdf"));
    EXPECT_EQ(damaged.state, PdfFileState::damaged);
    EXPECT_EQ(damaged.damagedPages, 1);
    EXPECT_EQ(damaged.pagesRead, 3);
    EXPECT_TRUE(damaged.byPosition.contains(QStringLiteral("Price list, page 2")));
    EXPECT_TRUE(damaged.byPosition.endsWith(QStringLiteral("150  Jute mat 150  7  650.50")));
}

// Wherever a file is cut, the reading ends, says so, and gives only the file's own text; wherever a content
// stream is damaged, every page is still read and the file is never called cut.
TEST(PdfStates, EveryCutAndEveryDamageIsReadAsFarAsItGoes)
{
    const QByteArray source = fixture("three_page_list.pdf");
    const QStringList wholeWords = wordsOf(readPdfText(source).byPosition);
    for (int percent = 5; percent < 100; percent += 5) {
        SCOPED_TRACE(percent);
        const PdfTextRead read = readPdfText(source.left(source.size() * percent / 100));
        EXPECT_EQ(read.state, PdfFileState::incomplete);
        EXPECT_TRUE(isPartOf(wordsOf(read.byPosition), wholeWords));
        EXPECT_TRUE(isPartOf(wordsOf(read.plain), wordsOf(readPdfText(source).plain)));
    }
    // Damage inside each page's content stream, at several places along it.
    for (qsizetype stream = source.indexOf("stream\n"); stream >= 0; stream = source.indexOf("stream\n", stream + 1)) {
        if (stream >= 3 && source.mid(stream - 3, 3) == "end")
            continue;
        const qsizetype start = stream + 7;
        const qsizetype end = source.indexOf("endstream", start);
        for (int part = 1; part < 8; ++part) {
            QByteArray damaged = source;
            const qsizetype at = start + (end - start) * part / 8;
            for (qsizetype k = at; k < std::min(at + 4, end); ++k)
                damaged[k] = char(damaged[k] ^ 0x5A);
            SCOPED_TRACE(QStringLiteral("stream at %1, damage at %2").arg(start).arg(at).toStdString());
            const PdfTextRead read = readPdfText(damaged);
            EXPECT_TRUE(read.state == PdfFileState::whole || read.state == PdfFileState::damaged);
            EXPECT_EQ(read.state == PdfFileState::damaged, read.damagedPages > 0);
            EXPECT_EQ(read.pagesRead, 3);
        }
    }
}

// The end of a file is its "%%EOF" after its last object; a cross-reference that points past the end is an
// end that was cut off.
TEST(PdfStates, FindsTheEndOfAFile)
{
    const QByteArray whole = pdftest::pagesPdf({"BT /F1 12 Tf 72 700 Td (end) Tj ET"});
    QByteArray pastTheEnd = whole;
    pastTheEnd.replace(pastTheEnd.lastIndexOf("startxref\n") + 10, 3, "999999");
    QByteArray appended = whole + "7 0 obj\n<< /Type /Annot >>\nendobj\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        PdfFileState state;
    } cases[] = {
        {"whole", whole, PdfFileState::whole},
        {"junk after the end", whole + QByteArray(3000, '\0'), PdfFileState::whole},
        {"no end-of-file mark", whole.left(whole.lastIndexOf("%%EOF")), PdfFileState::incomplete},
        {"the cross-reference past the end", pastTheEnd, PdfFileState::incomplete},
        {"an update without its end", appended, PdfFileState::incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(c.bytes);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.plain, "end");
    }
}

// A file of 5,000 pages, each a few statement lines of its own text objects, reads to its last page.
TEST(PdfStates, ReadsAFiveThousandPageFileToItsEnd)
{
    pdftest::PdfFile file;
    QList<QList<QByteArray>> pages;
    for (int page = 1; page <= 5000; ++page) {
        QByteArray content;
        for (int row = 0; row < 4; ++row) {
            const QByteArray y = QByteArray::number(700 - 14 * row);
            content += "BT /F1 9 Tf 1 0 0 1 40 " + y + " Tm (01/04/2024) Tj ET BT /F1 9 Tf 1 0 0 1 100 " + y +
                       " Tm (NEFT page " + QByteArray::number(page) + " row " + QByteArray::number(row) +
                       ") Tj ET BT /F1 9 Tf 1 0 0 1 400 " + y + " Tm (1,250.00) Tj ET\n";
        }
        pages.append({content});
    }
    const PdfTextRead read =
        readPdfText(file.bytes(file.pages(pages, "<< /Font << /F1 " + pdftest::kHelvetica + " >> >>")));
    EXPECT_EQ(read.state, PdfFileState::whole);
    ASSERT_EQ(read.wordsByPage.size(), 5000);
    EXPECT_TRUE(read.byPosition.endsWith(QStringLiteral("01/04/2024  NEFT page 5000 row 3  1,250.00")));
    EXPECT_EQ(read.wordsByPage.last().size(), 4 * 7);
}

// A read abandoned under its scope ends with ImportCancelled whatever it is busy with: many pages, one long
// content stream, a long stream to unpack, a file without a cross-reference to rebuild, a long character map.
TEST(PdfStates, ACancelledReadEndsWhateverItIsReading)
{
    QList<QList<QByteArray>> manyPages(20000, QList<QByteArray>{"BT /F1 9 Tf 40 700 Td (x) Tj ET"});
    pdftest::PdfFile pagesFile;
    const int pagesRoot = pagesFile.pages(manyPages, "<< /Font << /F1 " + pdftest::kHelvetica + " >> >>");
    QByteArray longContent;
    for (int k = 0; k < 200000; ++k)
        longContent += "BT /F1 9 Tf 40 700 Td (row) Tj ET\n";
    QByteArray cmap = "1 begincodespacerange <0000> <FFFF> endcodespacerange 65535 beginbfchar\n";
    for (int k = 0; k < 65535; ++k)
        cmap += "<" + QByteArray::number(k, 16).rightJustified(4, '0') + "> <0041>\n";
    pdftest::PdfFile cmapFile;
    const int cmapStream = cmapFile.stream("", cmap + "endbfchar");
    const int cmapRoot = cmapFile.pages(
        {{"BT /F1 9 Tf 40 700 Td <0001> Tj ET"}},
        "<< /Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< "
        "/Type /Font /Subtype /CIDFontType2 /BaseFont /X >>] /ToUnicode " +
            QByteArray::number(cmapStream) + " 0 R >> >> >>");
    const struct
    {
        const char *what;
        QByteArray pdf;
    } cases[] = {
        {"many pages", pagesFile.bytes(pagesRoot)},
        {"one long content stream", pdftest::pagesPdf({longContent})},
        {"a long stream to inflate",
         [&] {
             pdftest::PdfFile file;
             const int content = file.stream("/Filter /FlateDecode", pdftest::zlibCompressed(longContent));
             const int tree = file.add("");
             const int page = file.add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents " +
                                       QByteArray::number(content) + " 0 R >>");
             file.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] >>");
             return file.bytes(file.add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>"));
         }()},
        {"a file without a cross-reference", pagesFile.bytes(pagesRoot, pdftest::PdfFile::Xref::none)},
        {"a long character map", cmapFile.bytes(cmapRoot)},
    };
    std::atomic<bool> cancelled{true};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ImportCancelScope scope(&cancelled);
        EXPECT_THROW(readPdfText(c.pdf), ImportCancelled);
    }
}

namespace {

const QByteArray kGrandTotal = "BT /F1 12 Tf 1 0 0 1 72 80 Tm (Grand Total 100.00) Tj ET";

// A file of one page drawing the content, with more objects beside it (given as "N 0 obj" bodies from 3 on)
// and resources of its own.
QByteArray onePage(const QByteArray &content, const QByteArray &resources = {}, const QList<QByteArray> &extra = {},
                   const QByteArray &contentDictionary = {})
{
    pdftest::PdfFile file;
    const int tree = file.add("");
    const int font = file.add(pdftest::kHelvetica);
    for (const QByteArray &body : extra)
        file.add(body);
    const int stream = file.stream(contentDictionary, content);
    const int page = file.add("<< /Type /Page /Parent " + QByteArray::number(tree) +
                              " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + QByteArray::number(font) +
                              " 0 R >> " + resources + " >> /Contents " + QByteArray::number(stream) + " 0 R >>");
    file.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    return file.bytes(file.add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>"));
}

} // namespace

// Files made to cost a reader time or memory end as any file does, or are said as what they are; none hangs.
TEST(PdfStates, HostileFilesEndAndAreSaidAsWhatTheyAre)
{
    QByteArray keys;
    for (int k = 0; k < 20000; ++k)
        keys += "/K" + QByteArray::number(k) + " " + QByteArray::number(k) + " ";
    // No cross-reference that holds, and a trailer after every object for a repair to read from.
    QByteArray repair = onePage(kGrandTotal);
    repair.truncate(repair.indexOf("xref\n"));
    repair += QByteArray("trailer\n<< /Root 5 0 R >>\n").repeated(2000) + "startxref\n999999\n%%EOF\n";
    QByteArray loop = onePage(kGrandTotal);
    loop.replace("trailer\n<<", "trailer\n<< /Prev " + QByteArray::number(loop.indexOf("xref\n")));
    QByteArray manyGlyphs = "BT /F1 2 Tf ";
    for (int line = 0; line < 1500; ++line)
        manyGlyphs +=
            "1 0 0 1 10 " + QByteArray::number(790 - line % 350 * 2) + " Tm (" + QByteArray(200, 'x') + ") Tj ";
    manyGlyphs += "ET " + kGrandTotal;
    const struct
    {
        const char *what;
        QByteArray pdf;
        PdfLimits limits;
        PdfFileState state;
        bool readsTotal;
    } cases[] = {
        {"a dictionary of 20,000 keys",
         onePage(kGrandTotal, "/Big 3 0 R", {"<< " + keys + ">>"}),
         {},
         PdfFileState::whole,
         true},
        {"a damaged file that needs repair", repair, {}, PdfFileState::incomplete, true},
        {"a cross-reference that points to itself", loop, {}, PdfFileState::whole, true},
        {"a form that draws itself",
         onePage("/Me Do " + kGrandTotal, "/XObject << /Me 3 0 R >>",
                 {"<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /Me 3 0 R >> >> "
                  "/Length 6 >>\nstream\n/Me Do\nendstream"}),
         {},
         PdfFileState::whole,
         true},
        {"nesting 100,000 deep",
         onePage(kGrandTotal, "/Deep 3 0 R", {QByteArray(100000, '[') + QByteArray(100000, ']')}),
         {},
         PdfFileState::whole,
         true},
        {"a content stream that unpacks to 32 MB of white space",
         onePage(pdftest::zlibCompressed(QByteArray(32 << 20, ' ') + kGrandTotal), {}, {}, "/Filter /FlateDecode"),
         {},
         PdfFileState::whole,
         true},
        {"a page of 300,000 glyphs",
         onePage(pdftest::zlibCompressed(manyGlyphs), {}, {}, "/Filter /FlateDecode"),
         {},
         PdfFileState::whole,
         true},
        {"a file over the size a read takes on", onePage(kGrandTotal), PdfLimits{.maxFileBytes = 500},
         PdfFileState::tooLarge, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(c.pdf, c.limits);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.byPosition.contains(QStringLiteral("100.00")), c.readsTotal);
        EXPECT_FALSE(read.readInPart());
    }
}

namespace {

// A one-page file whose content stream holds `packed` under the dictionary.
QByteArray flateBombUnder(const QByteArray &dictionary, const QByteArray &packed)
{
    return onePage(packed, {}, {}, dictionary);
}

QByteArray asciiHex(const QByteArray &bytes)
{
    return bytes.toHex() + ">";
}

// A read's budget small enough for a test: a second of processor time whatever the file's size.
PdfLimits smallBudget()
{
    PdfLimits limits;
    limits.workSeconds = 1;
    limits.workSecondsPerMegabyte = 0;
    limits.workSecondsPerPage = 0;
    return limits;
}

} // namespace

// Files made to draw without end, or to unpack without end however their filters are written: each is read as
// Poppler reads it and ends within its budget, said as what it is, with what of it was read.
TEST(PdfStates, FilesThatDrawWithoutEndStopAtTheirBudgetAndSaySo)
{
    const QByteArray bomb = pdftest::zlibCompressed(QByteArray(8 << 20, ' ') + kGrandTotal);
    const QByteArray hugeBomb = pdftest::zlibCompressed(QByteArray(qsizetype(200) << 20, ' ') + kGrandTotal);
    QByteArray trailers = onePage(kGrandTotal);
    trailers.truncate(trailers.indexOf("xref\n"));
    for (int k = 0; k < 20000; ++k)
        trailers += "trailer\n<< /Root 5 0 R /Size " + QByteArray::number(k) + " >>\n";
    trailers += "startxref\n" + QByteArray::number(trailers.size() / 2) + "\n%%EOF\n";
    const struct
    {
        const char *what;
        QByteArray pdf;
        PdfFileState state;
        PdfLimit stoppedBy;
        bool readsTotal;
    } cases[] = {
        // Poppler draws each of the 10^7 copies; its own check for a stop is never reached inside forms.
        {"a form drawn ten million times", importtest::formsDrawnTenfold(7), PdfFileState::whole, PdfLimit::work,
         false},
        {"a filter in front of the inflate", flateBombUnder("/Filter [/ASCIIHexDecode /FlateDecode]", asciiHex(bomb)),
         PdfFileState::whole, PdfLimit::none, true},
        {"a content stream that calls itself a picture", flateBombUnder("/Subtype /Image /Filter /FlateDecode", bomb),
         PdfFileState::whole, PdfLimit::none, true},
        {"a content stream with a font program's key", flateBombUnder("/Length1 9 /Filter /FlateDecode", bomb),
         PdfFileState::whole, PdfLimit::none, true},
        {"a filter's name written with an escape", flateBombUnder("/Filter /Fl#61teDecode", bomb), PdfFileState::whole,
         PdfLimit::none, true},
        {"a filter named by reference", onePage(bomb, {}, {"/FlateDecode"}, "/Filter 3 0 R"), PdfFileState::whole,
         PdfLimit::none, true},
        {"200 MB of white space behind an escaped filter name", flateBombUnder("/Filter /Fl#61teDecode", hugeBomb),
         PdfFileState::whole, PdfLimit::work, false},
        {"a damaged file of 20,000 trailers to repair", trailers, PdfFileState::whole, PdfLimit::none, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        const PdfTextRead read = readPdfText(c.pdf, smallBudget());
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.stoppedBy, c.stoppedBy);
        EXPECT_EQ(read.byPosition.contains(QStringLiteral("100.00")), c.readsTotal);
        if (c.stoppedBy == PdfLimit::work) {
            EXPECT_EQ(read.pages, 1);
            EXPECT_EQ(read.pagesRead, 0);
        }
    }
    EXPECT_TRUE(pdftest::noReaderLeft());
}

// A read stopped at its budget keeps the pages it read before the one that draws too much: in a short file read page
// after page, and in a long one read by parts at once.
TEST(PdfStates, AReadPastItsBudgetKeepsThePagesBefore)
{
    for (const int before : {3, 40}) {
        pdftest::PdfFile file;
        int form = file.stream("/Type /XObject /Subtype /Form /BBox [0 0 99 99] /Resources << /Font << /F1 " +
                                   pdftest::kHelvetica + " >> >>",
                               "BT /F1 9 Tf 10 10 Td (x) Tj ET");
        for (int level = 1; level < 7; ++level)
            form = file.stream("/Type /XObject /Subtype /Form /BBox [0 0 99 99] /Resources << /XObject << /N " +
                                   QByteArray::number(form) + " 0 R >> >>",
                               QByteArray("/N Do ").repeated(10));
        QList<QList<QByteArray>> pages;
        QStringList lines;
        for (int page = 1; page <= before; ++page) {
            pages.append({"BT /F1 9 Tf 40 700 Td (page " + QByteArray::number(page) + ") Tj ET"});
            lines << QStringLiteral("page %1").arg(page);
        }
        pages.append({"/N Do"});
        for (int page = before + 2; page <= before + 20; ++page)
            pages.append({"BT /F1 9 Tf 40 700 Td (page " + QByteArray::number(page) + ") Tj ET"});
        const QByteArray pdf =
            file.bytes(file.pages(pages, "<< /Font << /F1 " + pdftest::kHelvetica + " >> /XObject << /N " +
                                             QByteArray::number(form) + " 0 R >> >>"));
        const PdfTextRead read = readPdfText(pdf, smallBudget());
        EXPECT_EQ(read.stoppedBy, PdfLimit::work);
        EXPECT_TRUE(read.readInPart());
        EXPECT_EQ(read.pages, before + 20);
        EXPECT_EQ(read.pagesRead, before);
        EXPECT_EQ(read.byPosition, lines.join(u'\n'));
    }
}

// Cancel ends the work itself: a read busy drawing forms within forms ends within a second of the flag, and
// leaves no process behind.
TEST(PdfStates, ACancelledReadStopsItsWorkWithinASecond)
{
    const QByteArray pdf = importtest::formsDrawnTenfold(8);
    std::atomic<bool> cancel{false};
    std::atomic<qint64> endedAfterCancel{-1};
    QElapsedTimer clock;
    std::thread reader([&] {
        ImportCancelScope scope(&cancel);
        try {
            readPdfText(pdf);
        } catch (const ImportCancelled &) {
        }
        endedAfterCancel = clock.isValid() ? clock.elapsed() : -2;
    });
    EXPECT_EQ(pdftest::readersOnceForked().size(), 1);
    clock.start();
    cancel = true;
    reader.join();
    EXPECT_GE(endedAfterCancel.load(), 0);
    EXPECT_LT(endedAfterCancel.load(), 1000);
    EXPECT_TRUE(pdftest::noReaderLeft());
}

// What Poppler reads past is no damage: a cross-reference a few bytes off, a font weight out of its range.
// Ligatures come out as their letters.
TEST(PdfStates, WhatPopplerReadsPastIsNoDamage)
{
    QByteArray shifted = onePage(kGrandTotal);
    const qsizetype table = shifted.indexOf("xref\n");
    for (qsizetype at = shifted.indexOf(" 00000 n", table); at >= 0; at = shifted.indexOf(" 00000 n", at + 1)) {
        const qint64 offset = shifted.mid(at - 10, 10).toLongLong() + 3;
        shifted.replace(at - 10, 10, QByteArray::number(offset).rightJustified(10, '0'));
    }
    const QByteArray weight = pdftest::pagesPdf(
        {kGrandTotal + " BT /F2 9 Tf 1 0 0 1 72 60 Tm (Re) Tj <01> Tj (ned Sun) Tj <02> Tj (ower Oil) Tj ET"},
        "/F1 " + pdftest::kHelvetica +
            " /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 /fi /fl] >> "
            "/FontDescriptor << /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [0 0 1000 1000] "
            "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontWeight 450 >> >>");
    for (const QByteArray &pdf : {shifted, weight}) {
        const PdfTextRead read = readPdfText(pdf);
        EXPECT_EQ(read.state, PdfFileState::whole);
        EXPECT_EQ(read.damagedPages, 0);
        EXPECT_TRUE(read.byPosition.contains(QStringLiteral("Grand Total 100.00")));
    }
    EXPECT_TRUE(readPdfText(weight).byPosition.contains(QStringLiteral("Refined Sunflower Oil")));

    // Text in a font whose glyphs carry no letters (no map to Unicode) is said as that, not as a scan.
    const PdfTextRead noLetters = readPdfText(pdftest::pagesPdf(
        {"BT /F1 9 Tf 40 700 Td <00010002> Tj ET"},
        "/F1 << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
        "/Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
        ">> >>] >>"));
    EXPECT_FALSE(noLetters.hasText());
    EXPECT_TRUE(noLetters.textWithoutLetters);
    for (const QByteArray &none : {importtest::makePdf({{"/Subtype /Image", QByteArray(64, '\x80')}}),
                                   importtest::makePdf({}), pdftest::pagesPdf({"0 0 9 9 re f"})})
        EXPECT_FALSE(readPdfText(none).textWithoutLetters);

    // A "%PDF" over base-85 text with no object in it is no PDF, not a scan.
    EXPECT_EQ(readPdfText("%PDF-1.4\n" + importtest::ascii85(QByteArray(4000, 'q')) + "~>\n%%EOF\n").state,
              PdfFileState::notPdf);
}

// A statement longer than a read takes on is read to the limit, and the read says how far it went and which
// limit stopped it: by pages, or by the characters of the document after the page that went past them.
TEST(PdfStates, SaysHowFarALimitLetItRead)
{
    pdftest::PdfFile file;
    QList<QList<QByteArray>> pages;
    for (int page = 1; page <= 1100; ++page)
        pages.append({"BT /F1 9 Tf 1 0 0 1 40 700 Tm (01/04/2024) Tj 1 0 0 1 100 700 Tm (NEFT page " +
                      QByteArray::number(page) + ") Tj 1 0 0 1 400 700 Tm (1,250.00) Tj ET"});
    const QByteArray pdf = file.bytes(file.pages(pages, "<< /Font << /F1 " + pdftest::kHelvetica + " >> >>"));

    const PdfTextRead whole = readPdfText(pdf);
    EXPECT_EQ(whole.pagesRead, 1100);
    EXPECT_FALSE(whole.readInPart());

    const PdfTextRead byPages = readPdfText(pdf, PdfLimits{.maxPages = 1000});
    EXPECT_EQ(byPages.state, PdfFileState::whole);
    EXPECT_EQ(byPages.stoppedBy, PdfLimit::pages);
    EXPECT_EQ(byPages.pages, 1100);
    EXPECT_EQ(byPages.pagesRead, 1000);
    EXPECT_EQ(byPages.wordsByPage.size(), 1000);
    EXPECT_TRUE(byPages.byPosition.endsWith(QStringLiteral("NEFT page 1000  1,250.00")));

    // A page holds 27 characters, 28 from the tenth: the 37th brings the document past 1,000.
    const PdfTextRead byCharacters = readPdfText(pdf, PdfLimits{.maxCharacters = 1000});
    EXPECT_EQ(byCharacters.stoppedBy, PdfLimit::characters);
    EXPECT_EQ(byCharacters.pagesRead, 37);
    EXPECT_TRUE(byCharacters.readInPart());
}

} // namespace pdf_states_test
