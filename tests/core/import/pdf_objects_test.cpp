/*
 * Checks how a PDF's structure is read: cross-references, object syntax, the page tree, stream
 * filters and the verdict on what a file is. Most tests write a file with PdfFile, sometimes spoil
 * its bytes on purpose, and compare what readPdfText returns. The object syntax and two of the
 * filters are also tested directly, without a file around them. Where objects refer to each other,
 * a test first reserves a number with an empty add and fills it in with set once the other numbers
 * are known.
 */
#include "core/import/pdf_filters.h"
#include "core/import/pdf_objects.h"
#include "core/import/pdf_text.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <gtest/gtest.h>

namespace pdf_objects_test {

using pdftest::pagesPdf;
using pdftest::PdfFile;

namespace {

// Names the font /F1, which is the one onePage selects; a page that cannot reach these resources
// has no font for its text.
const QByteArray kResources = "<< /Font << /F1 " + pdftest::kHelvetica + " >> >>";

// The text goes between the parentheses as it is, so it must not hold unbalanced parentheses or
// backslashes.
QByteArray onePage(const QByteArray &text)
{
    return "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
}

// The LZW encoding of the data (codes of 9 to 12 bits, the early change of the format), for the decoder's
// round trip.
QByteArray lzwEncoded(const QByteArray &data)
{
    QHash<QByteArray, int> table;
    // Fills in just the 256 single bytes. Codes 256 (clear) and 257 (end) are no strings, so they
    // stay out of the table and new entries start at 258. The caller has to set next and bits back
    // itself.
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table.insert(QByteArray(1, char(i)), i);
    };
    reset();
    QByteArray out;
    // Old bits are left to run off the top. Fewer than 8 bits are held between calls and a code
    // adds at most 12, so the live bits fit easily.
    quint32 buffer = 0;
    int held = 0;
    int bits = 9;
    int next = 258;
    // Packs codes with the highest bit first and writes out each full byte. The opening 256 in 9
    // bits is 1 0000 0000: it writes 0x80 and leaves one 0 bit held.
    const auto put = [&](int code) {
        buffer = (buffer << bits) | quint32(code);
        held += bits;
        while (held >= 8) {
            out += char((buffer >> (held - 8)) & 0xFF);
            held -= 8;
        }
    };
    // The stream opens with a clear code, so that the decoder starts from a fresh table.
    put(256);
    // The longest string matched so far. It is empty or in the table at the top of each round,
    // which is what lets its code be looked up without a check.
    QByteArray w;
    for (char c : data) {
        QByteArray wc = w + c;
        if (table.contains(wc)) {
            w = wc;
            continue;
        }
        // w cannot be empty here: a first byte alone is in the table and took the branch above.
        put(table.value(w));
        table.insert(wc, next++);
        w = QByteArray(1, c);
        // At next = 4095 the table is given up before codes would need 13 bits. The clear code has
        // to go out before bits falls back to 9, since the decoder still reads it at the old
        // width. The pending byte in w is kept, as the fresh table holds it too.
        if (next + 1 >= 4096) {
            put(256);
            reset();
            next = 258;
            bits = 9;
        } else if (next + 1 > (1 << bits)) {
            // The width grows as soon as entry 511 is in: next is then 512, and 513 > 512 makes
            // the following code 10 bits wide.
            ++bits;
        }
    }
    // The last match is still pending when the data ends; for empty data there is none, and the
    // output is just the clear and end codes.
    if (!w.isEmpty())
        put(table.value(w));
    put(257);
    // Moves the remaining 1 to 7 bits to the top of a last byte and fills it up with zeros.
    if (held > 0)
        out += char((buffer << (8 - held)) & 0xFF);
    return out;
}

} // namespace

// Every shape a file's objects come in reads to the same page.
TEST(PdfObjects, FindsThePagesOfEveryFileShape)
{
    const auto simple = [](PdfFile::Xref xref, bool compressAll) {
        PdfFile file;
        const int root = file.pages({{onePage("Shape text")}}, kResources);
        if (compressAll) {
            // Object 2, the page's content, stays out because an object stream cannot hold another
            // stream.
            for (int n : {1, 3, root}) // the page tree, the page and the catalog
                file.compress(n);
        }
        return file.bytes(root, xref);
    };
    struct Case
    {
        const char *what;
        QByteArray pdf;
    };
    // A list and not an array, because the blocks below append the shapes that take several steps
    // to build.
    QList<Case> cases{
        {"classic cross-reference table", simple(PdfFile::Xref::table, false)},
        {"cross-reference stream and object stream", simple(PdfFile::Xref::stream, true)},
        {"no cross-reference at all", simple(PdfFile::Xref::none, false)},
        {"junk before the header moves every offset", "\r\n\r\n" + simple(PdfFile::Xref::table, false)},
    };
    {
        // Every offset of the table is wrong: the objects are found by scanning for "N G obj".
        QByteArray pdf = simple(PdfFile::Xref::table, false);
        // The "0 " after the line break keeps the search on the table itself and off the word
        // startxref, which ends in the same letters.
        const qsizetype table = pdf.indexOf("xref\n0 ");
        // The spaces go in behind the objects, so these keep their places while the table moves 40
        // bytes away from where startxref puts it.
        pdf.insert(table - 1, QByteArray(40, ' '));
        // The pattern is 9 bytes long, so the replaced digits are the ones that open the entry of
        // object 1. Ten digits replace ten, which leaves the rest of the table in place.
        pdf.replace(pdf.indexOf("65535 f \n") + 9, 10, "0000000100");
        cases.append({"wrong offsets", pdf});
    }
    {
        // Declared lengths that are wrong, one too long and one as a reference to a wrong number.
        PdfFile file;
        const int length = file.add("3");
        // The length refers to an object holding 3, which would cut the content down to "BT ". The
        // text object opened here is closed in the second stream, so both streams have to be read
        // in full for the words to appear.
        const int content = file.add("<< /Length " + QByteArray::number(length) +
                                     " 0 R >>\nstream\nBT /F1 12 Tf 72 700 Td (Shape) Tj\nendstream");
        // The leading space inside the string is what parts the two words on the page.
        const int other = file.add("<< /Length 9999 >>\nstream\n( text) Tj ET\nendstream");
        // Reserves the number, because the page names its parent and the tree names the page.
        const int tree = file.add("");
        const int page = file.add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents [" +
                                  QByteArray::number(content) + " 0 R " + QByteArray::number(other) + " 0 R] >>");
        file.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 /Resources " +
                           kResources + " >>");
        cases.append({"lengths that do not reach endstream",
                      file.bytes(file.add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>"))});
    }
    {
        // An update appended to the file replaces the page's content; /Prev leads to the first table.
        PdfFile file;
        const int root = file.pages({{onePage("Old words")}}, kResources);
        QByteArray pdf = file.bytes(root);
        // Skips the 9 letters of startxref and the line break, and takes the digits up to the next
        // one: the offset of the first table.
        const QByteArray startxref = pdf.mid(pdf.lastIndexOf("startxref") + 10).split('\n').first();
        // The new object starts where the old file ended, so the old size is its offset.
        const qsizetype at = pdf.size();
        const QByteArray content = onePage("Shape text");
        // Uses the number of the page's old content stream, so the page itself needs no change to
        // show the new words.
        pdf += "2 0 obj\n<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
               "\nendstream\nendobj\n";
        const qsizetype table = pdf.size();
        // "2 1" opens a section of one entry starting at object 2. The offset is padded to ten
        // digits because table entries have a fixed length of 20 bytes. The other objects are
        // found through /Prev.
        pdf += "xref\n2 1\n" + QByteArray::number(at).rightJustified(10, '0') +
               " 00000 n \ntrailer\n<< /Size 6 /Root " + QByteArray::number(root) + " 0 R /Prev " + startxref +
               " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
        cases.append({"incremental update", pdf});
    }
    {
        // A font named with a #xx escape, and content split over two streams.
        PdfFile file;
        // #31 is the hex code of the character 1, so the name is F1. The text object begins in one
        // stream and ends in the other, so the two must be read as one run of operators.
        const int root = file.pages({{"BT /F#31 12 Tf 72 700 Td", "(Shape text) Tj ET"}},
                                    "<< /Font << /F#31 " + pdftest::kHelvetica + " >> >>");
        cases.append({"a name escape and two content streams", file.bytes(root)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(c.pdf);
        // The cases share one expected text, so a shape that lost or doubled a piece of content
        // would show here.
        EXPECT_EQ(read.plain, "Shape text");
        EXPECT_EQ(read.wordsByPage.size(), 1);
        EXPECT_EQ(read.state, PdfFileState::whole);
    }
}

// Pages come in the order of the tree, not of their numbers; resources are inherited; a tree that points back
// at itself is followed once.
TEST(PdfObjects, FollowsThePageTree)
{
    PdfFile file;
    const int font = file.add(pdftest::kHelvetica);
    // These resources are put on the root alone. The first and second page have none of their own,
    // and the second gets them through the inner node.
    const QByteArray fonts = "<< /Font << /F1 " + QByteArray::number(font) + " 0 R >> >>";
    const int first = file.stream("", onePage("first"));
    const int second = file.stream("", onePage("second"));
    const int third = file.stream("", "BT /F2 12 Tf 72 700 Td (third) Tj ET");
    const int root = file.add("");
    const int inner = file.add("");
    // Added ahead of the second and first page, so that sorting pages by object number would give
    // the reverse of the tree's order. It uses /F2 from its own resources, a name the root does
    // not define.
    const int pageThird = file.add("<< /Type /Page /Contents " + QByteArray::number(third) +
                                   " 0 R /Resources << /Font << /F2 " + QByteArray::number(font) + " 0 R >> >> >>");
    const int pageSecond = file.add("<< /Type /Page /Contents " + QByteArray::number(second) + " 0 R >>");
    const int pageFirst = file.add("<< /Type /Page /Contents " + QByteArray::number(first) + " 0 R >>");
    // A page without contents still counts as a page and keeps its place in wordsByPage.
    const int empty = file.add("<< /Type /Page >>");
    // The middle kid is the root again. Following it would never end, while dropping the node's
    // remaining kids would lose the third page.
    file.set(inner, "<< /Type /Pages /Kids [" + QByteArray::number(pageSecond) + " 0 R " + QByteArray::number(root) +
                        " 0 R " + QByteArray::number(pageThird) + " 0 R] >>");
    file.set(root, "<< /Type /Pages /Resources " + fonts + " /Kids [" + QByteArray::number(pageFirst) + " 0 R " +
                       QByteArray::number(inner) + " 0 R " + QByteArray::number(empty) + " 0 R] >>");
    const int catalog = file.add("<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    const PdfTextRead read = readPdfText(file.bytes(catalog));
    ASSERT_EQ(read.wordsByPage.size(), 4);
    // value(0) yields a default word when the page has none, so a failure shows as a wrong text
    // and not as an index out of range.
    EXPECT_EQ(read.wordsByPage[0].value(0).text, "first");
    EXPECT_EQ(read.wordsByPage[1].value(0).text, "second");
    EXPECT_EQ(read.wordsByPage[2].value(0).text, "third");
    EXPECT_TRUE(read.wordsByPage[3].isEmpty());
    // The empty page leaves no trailing line break.
    EXPECT_EQ(read.byPosition, "first\nsecond\nthird");
}

// A file whose page tree is gone still gives its pages, in the order of their numbers, with their parents'
// resources.
TEST(PdfObjects, FindsPageObjectsWithoutTheirTree)
{
    PdfFile file;
    const int root = file.pages({{onePage("one")}, {onePage("two")}}, kResources);
    QByteArray pdf = file.bytes(root);
    // Renames the catalog's key so that the tree cannot be reached from it. The new key has the
    // same length, so the offsets in the cross-reference table still hold.
    pdf.replace("/Type /Catalog /Pages", "/Type /Catalog /Pagez");
    const PdfTextRead read = readPdfText(pdf);
    EXPECT_EQ(read.wordsByPage.size(), 2);
    // In plain, pages are parted by an empty line.
    EXPECT_EQ(read.plain, "one\n\ntwo");
}

TEST(PdfObjects, ReadsObjectsAndTheirSyntax)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        QByteArray expected; // the object written back in a plain form
    };
    // #20 is a space and #2f a slash, and both belong to the name once decoded. In the last case
    // \101 is "A", a backslash before a line break drops the break, a bare \r\n becomes \n, and
    // the balanced inner parentheses need no escape.
    const Case cases[] = {
        {"name escapes", "/A#20B#2f", "/A B/"},
        {"nested containers", "<< /A [1 2.5 -.5 +3 (x) <41 42>] /B << /C null >> >>",
         "<</A [1 2.5 -0.5 3 (x) (AB)]/B <</C null>>>>"},
        {"a reference", "[1 0 R 2 5 R 7]", "[1 0 R 2 5 R 7]"},
        {"booleans", "[true false]", "[true false]"},
        {"a later key replaces an earlier", "<< /A 1 /A 2 >>", "<</A 2>>"},
        {"a key that is no name is passed over", "<< (x) /A 1 >>", "<</A 1>>"},
        {"string escapes and nesting", "(a\\(b\\)\\101\\\r\nc(d)\r\ne)", "(a(b)Ac(d)\ne)"},
    };
    // A std::function, so that the lambda can call itself by name for the items of arrays and the
    // values of dictionaries.
    const std::function<QByteArray(const PdfObject &)> write = [&](const PdfObject &o) -> QByteArray {
        switch (o.kind()) {
        case PdfObject::Kind::null:
            return "null";
        case PdfObject::Kind::boolean:
            return o.boolValue() ? "true" : "false";
        case PdfObject::Kind::number:
            return QByteArray::number(o.numberValue());
        case PdfObject::Kind::string:
            // The bytes are written without escaping them again, so the expected text shows
            // exactly what the parser decoded.
            return "(" + o.bytes() + ")";
        case PdfObject::Kind::name:
            return "/" + o.bytes();
        case PdfObject::Kind::array: {
            QByteArrayList items;
            for (const PdfObject &item : o.items())
                items << write(item);
            return "[" + items.join(' ') + "]";
        }
        case PdfObject::Kind::dictionary:
        // A stream is written as its dictionary alone.
        case PdfObject::Kind::stream: {
            QByteArray out = "<<";
            for (const auto &[key, value] : o.entries())
                out += "/" + key + " " + write(value);
            return out + ">>";
        }
        case PdfObject::Kind::reference:
            return QByteArray::number(o.ref().number) + " " + QByteArray::number(o.ref().generation) + " R";
        }
        return {};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PdfLexer lexer(c.text);
        const std::optional<PdfObject> o = pdfsyntax::parseObject(lexer, true);
        // Stops the test before an empty optional would be dereferenced.
        ASSERT_TRUE(o);
        EXPECT_EQ(write(*o), c.expected);
    }
    // Nesting deeper than the reader goes ends in an empty container, not in a deep recursion.
    PdfLexer deep(QByteArray(100000, '['));
    EXPECT_TRUE(pdfsyntax::parseObject(deep, true));
}

TEST(PdfObjects, DecodesEveryFilter)
{
    const QByteArray content = onePage("Filtered text");
    QByteArray runLength;
    // A length byte n below 128 copies the next n + 1 bytes, so a piece may hold at most 128. The
    // content here is 44 bytes long and makes one piece with the length byte 43.
    for (qsizetype i = 0; i < content.size(); i += 100) {
        const QByteArray piece = content.mid(i, 100);
        runLength += char(piece.size() - 1) + piece;
    }
    // A length byte above 128 repeats the next byte 257 - n times: 0xFD is 253, and 257 - 253 = 4.
    runLength += QByteArray("\xFD") + 'x' + char(128); // four x, then the end
    EXPECT_EQ(pdfRunLengthDecode(runLength, 1 << 20).bytes, content + "xxxx");

    // A run of one letter makes the encoder use an entry right after adding it: it writes "a",
    // adds "aa" as 258 and writes 258 next. The decoder does not have that entry yet and must
    // build it from the string before.
    const QByteArray long_(5000, 'a');
    for (const QByteArray &data : {content, long_ + content + long_}) {
        const PdfFilterResult lzw = pdfLzwDecode(lzwEncoded(data), 1, 1 << 20);
        EXPECT_EQ(lzw.status, PdfFilterStatus::ok);
        EXPECT_EQ(lzw.bytes, data);
    }
    // The data unpacks to 5000 bytes, well past the limit of 100 given here.
    EXPECT_EQ(pdfLzwDecode(lzwEncoded(long_), 1, 100).status, PdfFilterStatus::overLimit);

    struct Case
    {
        const char *what;
        QByteArray dictionary;
        QByteArray data;
    };
    // The RunLength case cuts off the three bytes of the repeated x and the end mark and puts the
    // end mark back, as the x run would otherwise land in the page's operators. An array of
    // filters is undone from left to right, hex first and Flate second; > and ~> mark the ends of
    // the two text encodings.
    const Case cases[] = {
        {"LZW", "/Filter /LZWDecode", lzwEncoded(content)},
        {"RunLength", "/Filter /RunLengthDecode", runLength.left(runLength.size() - 3) + char(128)},
        {"ASCIIHex then Flate", "/Filter [/AHx /Fl]", pdftest::zlibCompressed(content).toHex() + ">"},
        {"ASCII85", "/Filter /ASCII85Decode", importtest::ascii85(content) + "~>"},
        {"Flate with a PNG predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 8 >>",
         [&] {
             QByteArray rows;
             QByteArray padded = content;
             // Fills the last row up to 8 columns: 44 bytes need (8 - 4) % 8 = 4 spaces. The outer
             // % 8 adds nothing when the length already fits. Spaces after the last operator
             // change nothing on the page.
             padded.append((8 - padded.size() % 8) % 8, ' ');
             // Each row becomes 9 bytes, a filter byte and 8 of data, so the 48 padded bytes give
             // 6 rows.
             for (qsizetype i = 0; i < padded.size(); i += 8)
                 rows += char(0) + padded.mid(i, 8); // filter "None" on every row
             return pdftest::zlibCompressed(rows);
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PdfFile file;
        const int stream = file.stream(c.dictionary, c.data);
        const int tree = file.add("");
        const int page = file.add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents " +
                                  QByteArray::number(stream) + " 0 R >>");
        file.set(tree, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Resources " + kResources + " >>");
        const PdfTextRead read =
            readPdfText(file.bytes(file.add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>")));
        EXPECT_EQ(read.plain, "Filtered text");
    }
}

// What the file turned out to be, before any text is read.
TEST(PdfObjects, SaysWhatAFileIs)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        PdfFileState state;
    };
    // A QByteArray made from a literal ends at the first zero byte, so the PNG case is its 8
    // signature bytes and the JPEG case 4 bytes; the verdict rests on these alone. A %PDF header
    // with no objects behind it is damaged, not notPdf.
    const Case cases[] = {
        {"nothing", "", PdfFileState::empty},
        {"a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", PdfFileState::notPdf},
        {"a JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", PdfFileState::notPdf},
        {"a Word file", "PK\x03\x04\x14\0\x06\0word/document.xml", PdfFileState::notPdf},
        {"a letter", "Dear Sir,\nPlease find the bill attached.", PdfFileState::notPdf},
        {"a PDF", pagesPdf({onePage("x")}), PdfFileState::whole},
        {"a PDF after a mail header", "Content-Type: application/pdf\r\n\r\n" + pagesPdf({onePage("x")}),
         PdfFileState::whole},
        {"a header and nothing of a PDF's structure", "%PDF-1.4\nno objects here\n%%EOF", PdfFileState::damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(c.bytes);
        EXPECT_EQ(read.state, c.state);
        // Files in the other states must yield no text, so that raw bytes are not passed off as a
        // document's words.
        if (c.state != PdfFileState::whole) {
            EXPECT_FALSE(read.hasText());
        }
    }
}

} // namespace pdf_objects_test
