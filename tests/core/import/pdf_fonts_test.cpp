/*
 * Checks what text and word positions come out of a PDF through its fonts, by building small PDFs
 * in memory and reading them back with readPdfText. fontPdf puts one font dictionary, its optional
 * maps and a page's content operators into a file, and text supplies the text object around those
 * operators. The tests then compare the decoded string, the count of undecoded strings, or the
 * left and right edges of the words. Glyph names are checked directly through glyphText, without a
 * file. The edges in the width cases are sums of glyph widths counted from x = 100 at size 10.
 */
#include "core/import/pdf_fonts.h"
#include "core/import/pdf_text.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <gtest/gtest.h>

namespace pdf_fonts_test {

using pdftest::PdfFile;

namespace {

// A document of one page showing `content` with the font /F1; "TOUNICODE" in the font's dictionary stands for
// its /ToUnicode entry (none without a map), "ENCODING" for a stream holding the given encoding map.
QByteArray fontPdf(QByteArray font, const QByteArray &content, const QByteArray &toUnicode = {},
                   const QByteArray &encoding = {})
{
    PdfFile file;
    // The map is added to the file before the font is written out, because the font has to name it
    // by its object number.
    font.replace("TOUNICODE", toUnicode.isEmpty()
                                  ? QByteArray()
                                  : "/ToUnicode " + QByteArray::number(file.stream("", toUnicode)) + " 0 R");
    // The replacement is case-sensitive, so the key /Encoding stays as it is and just the
    // upper-case placeholder after it turns into a reference.
    if (!encoding.isEmpty())
        font.replace("ENCODING", QByteArray::number(file.stream("/Type /CMap", encoding)) + " 0 R");
    // The outer braces list the pages and the inner ones a page's content streams, so this is one
    // page with one stream.
    const int root = file.pages({{content}}, "<< /Font << /F1 " + font + " >> >>");
    return file.bytes(root);
}

// Wraps a map's body in the PostScript shell that ToUnicode and encoding maps share. The body has
// to bring its own codespace range, as the shell declares none; that is why callers put kOneByte
// or kTwoBytes in front.
QByteArray cmap(const QByteArray &body)
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CMapName /Test def\n" + body +
           "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// A TrueType program of nothing but a character map: a Macintosh (1,0) table taking "A" and "B" to glyphs 5 and
// 6, and a Unicode (3,1) table taking क and ₹ to the same glyphs.
QByteArray trueTypeWithMaps()
{
    // Numbers in a TrueType file are big-endian, so the high byte goes first: 0x0915 becomes the
    // bytes 09 15.
    const auto u16 = [](int v) {
        QByteArray out(2, '\0');
        out[0] = char((v >> 8) & 0xFF);
        out[1] = char(v & 0xFF);
        return out;
    };
    // Two 16-bit halves, the high one first: 0x00010000 becomes 00 01 00 00.
    const auto u32 = [&](int v) { return u16(v >> 16) + u16(v & 0xFFFF); };
    // A format 0 table: format, length and language. The length of 262 is these 6 bytes and the
    // 256 glyph bytes that follow.
    QByteArray mac = u16(0) + u16(262) + u16(0);
    // One glyph number for each one-byte code, with the code as index. Codes left at 0 lead to the
    // missing glyph, so just "A" (65) and "B" (66) lead anywhere.
    QByteArray glyphs(256, '\0');
    glyphs[65] = 5;
    glyphs[66] = 6;
    mac += glyphs;
    // Format 4: the segments [0915, 0915], [20B9, 20B9] and the closing FFFF, by their deltas.
    QByteArray unicode = u16(4) + u16(40) + u16(0) + u16(6) + u16(4) + u16(1) + u16(2);
    // The segments' end codes, in rising order as format 4 demands, then a padding word of 0. With
    // the 14-byte header, these 8 bytes and three arrays of 6 bytes make up the declared length of
    // 40.
    unicode += u16(0x0915) + u16(0x20B9) + u16(0xFFFF) + u16(0);
    // The start codes equal the end codes, so each segment covers a single character.
    unicode += u16(0x0915) + u16(0x20B9) + u16(0xFFFF);
    // A glyph is the code plus its segment's delta, modulo 65536. For 0x0915 the delta is 5 -
    // 0x0915, masked to 0xF6F0, and 0x0915 + 0xF6F0 = 0x10005 leaves glyph 5. The closing
    // segment's delta of 1 takes 0xFFFF to glyph 0.
    unicode += u16((5 - 0x0915) & 0xFFFF) + u16((6 - 0x20B9) & 0xFFFF) + u16(1);
    // Range offsets of 0 mean that the delta alone gives the glyph, so no glyph array follows.
    unicode += u16(0) + u16(0) + u16(0);
    // The header is 4 bytes and two records of 8, so the Macintosh table starts at 20 and the
    // Unicode one right after it, at 20 + 262 = 282. Changing the number of records moves both
    // offsets.
    const QByteArray cmap =
        u16(0) + u16(2) + u16(1) + u16(0) + u32(20) + u16(3) + u16(1) + u32(20 + int(mac.size())) + mac + unicode;
    // The table directory is 12 bytes and one record of 16, which puts the character map at offset
    // 28. The checksum is written as 0.
    return u32(0x00010000) + u16(1) + u16(16) + u16(0) + u16(0) + QByteArray("cmap") + u32(0) + u32(28) +
           u32(int(cmap.size())) + cmap;
}

// The codespace range tells a reader how many bytes make one code; with this one each byte of a
// string is a code of its own.
const QByteArray kOneByte = "1 begincodespacerange <00> <FF> endcodespacerange\n";
// With this range a string is read two bytes at a time, so <0011 0012> is two codes and not four.
const QByteArray kTwoBytes = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";

// The dictionary has no /Encoding, and its codes 0 to 3 are mere positions in the subset, so they
// mean something just through a ToUnicode map. Without one the string has to count as undecoded.
const QByteArray kSubsetTrueType = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FirstChar 0 "
                                   "/LastChar 3 /Widths [0 600 600 300] TOUNICODE >>";
// Identity-H makes each two-byte code the glyph's CID. By /W, CID 1 is 500 wide, CID 2 is 600 and
// CIDs 3 to 5 are 700; the others fall back to /DW, 500.
const QByteArray kIdentityFont =
    "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NotoSans /Encoding /Identity-H /DescendantFonts [<< /Type "
    "/Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+NotoSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
    "(Identity) /Supplement 0 >> /DW 500 /W [1 [500 600] 3 5 700] >>] TOUNICODE >>";

// At size 10 a width of w thousandths advances w / 100 points, so a glyph of 556 moves the pen by
// 5.56.
QByteArray text(const QByteArray &operators)
{
    return "BT /F1 10 Tf 100 700 Td " + operators + " ET";
}

// The words of the only page, as "left-right:text" (two decimals).
QStringList wordsOf(const QByteArray &pdf)
{
    QStringList out;
    const PdfTextRead read = readPdfText(pdf);
    for (const QList<PositionedWord> &page : read.wordsByPage) {
        for (const PositionedWord &w : page)
            out << QStringLiteral("%1-%2:%3").arg(w.left, 0, 'f', 2).arg(w.right, 0, 'f', 2).arg(w.text);
    }
    return out;
}

} // namespace

// A name is read by its form where it is no plain listed name: uni00410042 splits into groups of
// four hex digits, 0041 and 0042, giving "AB"; f_f_i is joined from its parts at the underscores;
// one.oldstyle is read without what follows the dot.
TEST(PdfFonts, ReadsGlyphNames)
{
    const struct
    {
        const char *name;
        // nullopt says that the name yields no text, which the comparison keeps apart from an
        // empty string.
        std::optional<QString> text;
    } cases[] = {
        {"A", QStringLiteral("A")},
        {"eacute", QStringLiteral("é")},
        {"rupee", QStringLiteral("₹")},
        {"rupeeindian", QStringLiteral("₹")},
        {"uni20B9", QStringLiteral("₹")},
        {"uni00410042", QStringLiteral("AB")},
        {"u1F600", QString::fromUtf8("😀")},
        {"f_f_i", QStringLiteral("ffi")},
        {"one.oldstyle", QStringLiteral("1")},
        {"Euro", QStringLiteral("€")},
        {"g12", std::nullopt},
        {"cid00037", std::nullopt},
        {"uniD800", std::nullopt}, // a lone surrogate says nothing
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdffonts::glyphText(c.name), c.text);
    }
}

// Each string is read through its font: its ToUnicode map first, else its encoding and glyph names. Codes a
// font gives no text for are left out and the string counted, never shown as codes.
TEST(PdfFonts, DecodesStringsThroughTheirFonts)
{
    struct Case
    {
        const char *what;
        QByteArray pdf;
        QString text;
        // Counts strings, not codes: "(AB)" with only "A" unreadable counts 1, and so does a
        // string with both of its codes unreadable.
        int undecoded = 0;
    };
    // The doubled backslashes leave octal escapes for the PDF reader: \351 is é and \200 is € in
    // WinAnsi, while é is \216 in MacRoman. In the bfrange case 41 to 43 count up from 0061 to
    // "abc", and 44 and 45 take the array's entries in turn, 😀 and "ff". In the last two-byte map
    // 0021 lies one past 0020, so it gives 0030 + 1, the digit 1.
    const Case cases[] = {
        {"WinAnsi", fontPdf(pdftest::kHelvetica, text("(caf\\351 \\200 5) Tj")), QStringLiteral("café € 5")},
        {"MacRoman",
         fontPdf("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>",
                 text("(caf\\216) Tj")),
         QStringLiteral("café")},
        {"the standard encoding of a font without one",
         fontPdf("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", text("(it\\047s) Tj")),
         QStringLiteral("it\u2019s")},
        {"differences naming the rupee sign, ligatures and variants",
         fontPdf("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Arial /Encoding << /BaseEncoding /WinAnsiEncoding "
                 "/Differences [128 /rupee /uni20B9 /rupeeindian /Rupee /f_i /one.oldstyle] >> >>",
                 text("(\\200\\201\\202\\203 \\204 \\205) Tj")),
         QStringLiteral("₹₹₹₹ fi 1")},
        {"a glyph name that says nothing",
         fontPdf("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /g12] >> >>",
                 text("(AB) Tj")),
         QStringLiteral("B"), 1},
        {"a subset's own codes through its map",
         fontPdf(kSubsetTrueType, text("(\\001\\002\\003\\002) Tj"),
                 cmap(kOneByte + "3 beginbfchar <01> <20B9> <02> <0031> <03> <0020> endbfchar")),
         QStringLiteral("₹1 1")},
        {"a subset's own codes without a map", fontPdf(kSubsetTrueType, text("[(\\001\\002)] TJ")), QString(), 1},
        {"ranges with a start, with an array, surrogates and several characters for one code",
         fontPdf(kSubsetTrueType, text("(ABCDEF) Tj"),
                 cmap(kOneByte + "2 beginbfrange <41> <43> <0061> <44> <45> [<D83DDE00> <00660066>] endbfrange\n"
                                 "1 beginbfchar <46> <00660066006C> endbfchar")),
         QString::fromUtf8("abc😀ffffl")},
        {"two-byte identity codes through the map",
         fontPdf(kIdentityFont, text("<0011 0012 0021 0022> Tj"),
                 cmap(kTwoBytes + "2 beginbfchar <0011> <0915> <0012> <20B9> endbfchar\n"
                                  "1 beginbfrange <0020> <0029> <0030> endbfrange")),
         QStringLiteral("क₹12")},
        {"two-byte identity codes without a map", fontPdf(kIdentityFont, text("<0011 0012> Tj")), QString(), 1},
        {"a predefined map of UTF-16 codes",
         fontPdf("<< /Type /Font /Subtype /Type0 /BaseFont /STSong /Encoding /UniGB-UCS2-H /DescendantFonts [<< /Type "
                 "/Font /Subtype /CIDFontType0 /BaseFont /STSong >>] >>",
                 text("<4E2D 6587> Tj")),
         QStringLiteral("中文")},
        {"an embedded map of one- and two-byte codes",
         fontPdf("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding ENCODING /DescendantFonts [<< /Type /Font "
                 "/Subtype /CIDFontType0 /BaseFont /X /DW 250 >>] TOUNICODE >>",
                 text("<41 8140 42> Tj"),
                 cmap("2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
                      "1 beginbfchar <8140> <0020> endbfchar 1 beginbfrange <41> <42> <0041> endbfrange"),
                 cmap("2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
                      "1 begincidrange <20> <7E> 1 endcidrange 1 begincidchar <8140> 100 endcidchar")),
         QStringLiteral("A B")},
        {"a symbolic TrueType without an encoding or a map, by its program's own maps",
         [] {
             // fontPdf has no place for a font program, so this case assembles its file itself.
             PdfFile file;
             const int program = file.stream("", trueTypeWithMaps());
             // The code 65 goes through the (1,0) table to glyph 5, and glyph 5 is what the (3,1)
             // table gives for क, so the text is found by reading the second table backwards. The
             // code 66 reaches ₹ through glyph 6 likewise.
             const int root = file.pages(
                 {{text("(AB) Tj")}},
                 "<< /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Symbolic /FirstChar 65 "
                 "/LastChar 66 /Widths [600 600] /FontDescriptor << /Type /FontDescriptor /Flags 4 /FontFile2 " +
                     QByteArray::number(program) + " 0 R >> >> >> >>");
             return file.bytes(root);
         }(),
         QStringLiteral("क₹")},
        {"a Type 3 font by its differences",
         fontPdf("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
                 "/CharProcs << >> /Encoding << /Differences [1 /T /o /t /a /l] >> /FirstChar 1 /LastChar 5 "
                 "/Widths [600 500 300 500 250] /Resources << >> >>",
                 text("(\\001\\002\\003\\004\\005) Tj")),
         QStringLiteral("Total")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(c.pdf);
        EXPECT_EQ(read.plain, c.text);
        EXPECT_EQ(read.undecodedStrings, c.undecoded);
        // Strings that cannot be decoded do not make a file damaged; the state stays whole even
        // where the count is 1.
        EXPECT_EQ(read.state, PdfFileState::whole);
    }
}

// A glyph's advance comes from its font's widths (the standard fonts' own when a file gives none), scaled by
// the text size, the text and transformation matrices and the spacing operators.
TEST(PdfFonts, PlacesWordsByTheirWidths)
{
    const auto helvetica = [](const QByteArray &operators) { return fontPdf(pdftest::kHelvetica, text(operators)); };
    const auto named = [](const QByteArray &name, const QByteArray &operators) {
        // No /Widths are written, so the advances have to come from the built-in widths of the
        // standard font that the name stands for.
        return fontPdf("<< /Type /Font /Subtype /Type1 /BaseFont /" + name + " /Encoding /WinAnsiEncoding >>",
                       text(operators));
    };
    struct Case
    {
        const char *what;
        QByteArray pdf;
        QStringList words;
    };
    // Spacing applies between glyphs and is not part of a word's edge: 1 Tc adds 4 to "Total", not
    // 5. With 5 Tw the space takes 2.78 + 5, so "b" starts at 105.56 + 7.78 = 113.34. A TJ number
    // is subtracted in thousandths of the size: -1000 moves the pen 10 points right and 74 pulls
    // it back 0.74. A Type 3 width goes through the font matrix: 50 * 0.01 * 10 = 5.
    const Case cases[] = {
        // T 611, o 556, t 278, a 556, l 222 thousandths of the size.
        {"Helvetica's own widths", helvetica("(Total) Tj"), {"100.00-122.23:Total"}},
        {"Arial as Helvetica", named("Arial,Bold", "(Total) Tj"), {"100.00-123.89:Total"}},
        {"Courier", named("Courier", "(Total) Tj"), {"100.00-130.00:Total"}},
        {"Times", named("Times-Roman", "(Total) Tj"), {"100.00-121.11:Total"}},
        {"widths from the file, the missing width past them",
         fontPdf("<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FirstChar 65 /LastChar 66 /Widths [700 800] "
                 "/FontDescriptor << /Type /FontDescriptor /Flags 32 /MissingWidth 300 >> >>",
                 text("(ABC) Tj")),
         {"100.00-118.00:ABC"}},
        {"horizontal scaling", helvetica("200 Tz (Total) Tj"), {"100.00-144.46:Total"}},
        {"character spacing", helvetica("1 Tc (Total) Tj"), {"100.00-126.23:Total"}},
        {"word spacing on the space", helvetica("5 Tw (a b) Tj"), {"100.00-105.56:a", "113.34-118.90:b"}},
        {"the transformation",
         fontPdf(pdftest::kHelvetica, "1 0 0 1 50 0 cm " + text("(Total) Tj")),
         {"150.00-172.23:Total"}},
        {"a TJ adjustment of a cell's width parts the words",
         helvetica("[(To) -1000 (tal)] TJ"),
         {"100.00-111.67:To", "121.67-132.23:tal"}},
        {"a small adjustment keeps the word", helvetica("[(T) 74 (otal)] TJ"), {"100.00-121.49:Total"}},
        {"two-byte codes by /W, and /DW past it",
         fontPdf(kIdentityFont, text("<0001 0002 0003 0009> Tj"),
                 cmap(kTwoBytes + "1 beginbfrange <0001> <0009> <0061> endbfrange")),
         {"100.00-123.00:abci"}},
        {"no word spacing on two-byte codes",
         fontPdf(kIdentityFont, text("5 Tw <0001 0020 0002> Tj"),
                 cmap(kTwoBytes + "1 beginbfchar <0001> <0061> <0002> <0062> <0020> <0020> endbfchar")),
         {"100.00-105.00:a", "110.00-116.00:b"}},
        {"Type 3 widths through the font matrix",
         fontPdf("<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100] "
                 "/CharProcs << >> /Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 /Widths [50] "
                 "/Resources << >> >>",
                 text("(AA) Tj")),
         {"100.00-110.00:AA"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wordsOf(c.pdf), c.words);
    }
    // The text matrix's scale doubles the width; rise lifts the baseline.
    const PdfTextRead scaled =
        readPdfText(fontPdf(pdftest::kHelvetica, "BT /F1 10 Tf 2 0 0 2 100 700 Tm 3 Ts (Total) Tj ET"));
    // value(0) gives an empty list when no page was read, so the test stops here instead of
    // indexing into nothing below.
    ASSERT_EQ(scaled.wordsByPage.value(0).size(), 1);
    EXPECT_NEAR(scaled.wordsByPage[0][0].right, 144.46, 1e-9);
    // The rise is scaled by the text matrix too: 700 + 3 * 2 = 706.
    EXPECT_NEAR(scaled.wordsByPage[0][0].y, 706, 1e-9);
}

// A receipt printed as one padded string per line in a monospaced font keeps its columns: runs of spaces are
// cells' gaps, single spaces stay inside words.
TEST(PdfFonts, KeepsTheColumnsOfAMonospacedReceipt)
{
    const QByteArray courier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";
    // Each Courier character is 6 points wide at size 10, so a column number maps to x as 20 + 6 *
    // column: "Qty" follows 14 characters and lands at 104. The ' operator moves down by the
    // leading of 12 and then shows its string.
    const QByteArray pdf = fontPdf(courier, "BT /F1 10 Tf 12 TL 20 700 Td (Item          Qty   Amount) Tj "
                                            "(Rice 5 kg        2   120.00) ' (Dal 1 kg        10   165.50) ' ET");
    const PdfTextRead read = readPdfText(pdf);
    // Cells come out two spaces apart however wide the padding was, and words within a cell one
    // space apart.
    EXPECT_EQ(read.byPosition, "Item  Qty  Amount\nRice 5 kg  2  120.00\nDal 1 kg  10  165.50");
    EXPECT_EQ(read.plain, read.byPosition);
    ASSERT_EQ(read.wordsByPage.size(), 1);
    QStringList placed;
    for (const PositionedWord &w : read.wordsByPage[0])
        placed << QStringLiteral("%1:%2").arg(w.left).arg(w.text);
    // The words stay separate here although the text above joins "Rice 5 kg" into one cell. The
    // amounts share x = 146 since both lines have 21 characters before them.
    EXPECT_EQ(placed, (QStringList{"20:Item", "104:Qty", "140:Amount", "20:Rice", "50:5", "62:kg", "122:2",
                                   "146:120.00", "20:Dal", "44:1", "56:kg", "116:10", "146:165.50"}));
}

} // namespace pdf_fonts_test
