#include "core/import/import_cancel.h"
#include "core/import/pdf_crypt.h"
#include "core/import/pdf_text.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QFile>
#include <QRegularExpression>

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

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(PdfStates, DecryptsWithRc4AndAes)
{
    // FIPS 197's examples, and RC4's best-known one.
    EXPECT_EQ(pdfcrypt::aesCbcEncrypt(hex("000102030405060708090a0b0c0d0e0f"), QByteArray(16, '\0'),
                                      hex("00112233445566778899aabbccddeeff"))
                  .toHex(),
              "69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(pdfcrypt::aesCbcEncrypt(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                                      QByteArray(16, '\0'), hex("00112233445566778899aabbccddeeff"))
                  .toHex(),
              "8ea2b7ca516745bfeafc49904b496089");
    EXPECT_EQ(pdfcrypt::aesCbcDecrypt(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                                      QByteArray(16, '\0'), hex("8ea2b7ca516745bfeafc49904b496089"))
                  .toHex(),
              "00112233445566778899aabbccddeeff");
    EXPECT_EQ(pdfcrypt::rc4("Key", "Plaintext").toHex(), "bbf316e8d940af0ad3");
    const QByteArray key = "0123456789abcdef";
    const QByteArray iv = "fedcba9876543210";
    const QByteArray text = QByteArray("Three blocks of text, chained one to the next.").leftJustified(48, '.');
    EXPECT_EQ(pdfcrypt::aesCbcDecrypt(key, iv, pdfcrypt::aesCbcEncrypt(key, iv, text)), text);
}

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

// A file cut short, or with a content stream that does not inflate, says so; what it gives is the file's own
// text with parts left out (the damaged stream's page here), nothing in their place.
TEST(PdfStates, SaysAFileIsCutOrDamagedAndKeepsWhatReadsSafely)
{
    const QString whole = readPdfText(fixture("three_page_list.pdf")).byPosition;
    const QStringList wholeWords = wordsOf(whole);

    const PdfTextRead cut = readPdfText(fixture("three_page_list_cut.pdf"));
    EXPECT_EQ(cut.state, PdfFileState::incomplete);
    EXPECT_EQ(cut.unreadableStreams, 1);
    EXPECT_TRUE(isPartOf(wordsOf(cut.byPosition), wholeWords));
    EXPECT_TRUE(cut.byPosition.contains(QStringLiteral("144  Ceramic mug 144  1  428.72"))) << "page 3 up to the cut";
    EXPECT_FALSE(cut.byPosition.contains(QStringLiteral("150  ")));

    const PdfTextRead damaged = readPdfText(fixture("three_page_list_damaged.pdf"));
    EXPECT_EQ(damaged.state, PdfFileState::damaged);
    EXPECT_EQ(damaged.unreadableStreams, 1);
    EXPECT_TRUE(isPartOf(wordsOf(damaged.byPosition), wholeWords));
    EXPECT_FALSE(damaged.byPosition.contains(QStringLiteral("page 1"))) << "its only block is the damaged one";
    EXPECT_TRUE(damaged.byPosition.startsWith(QStringLiteral("Price list, page 2")));
    EXPECT_TRUE(damaged.byPosition.endsWith(QStringLiteral("150  Jute mat 150  7  650.50")));
}

// Wherever a file is cut, and wherever a content stream is damaged, the reading ends, says so, and gives only the
// file's own text.
TEST(PdfStates, EveryCutAndEveryDamageGivesOnlyTheFilesOwnText)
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
            EXPECT_NE(read.state, PdfFileState::incomplete);
            if (read.state == PdfFileState::damaged) {
                EXPECT_GE(read.unreadableStreams, 1);
            }
            EXPECT_TRUE(isPartOf(wordsOf(read.byPosition), wholeWords));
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
// content stream, a long stream to inflate, a file without a cross-reference to scan, a long character map.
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
        {"streams without pages", importtest::makePdf({importtest::PdfStream{"", longContent}})},
    };
    std::atomic<bool> cancelled{true};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ImportCancelScope scope(&cancelled);
        EXPECT_THROW(readPdfText(c.pdf), ImportCancelled);
    }
}

} // namespace pdf_states_test
