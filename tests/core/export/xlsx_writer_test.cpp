/*
 * Checks the workbook writer at three depths: helpers such as column letters and sheet names, the
 * exact XML of one sheet, and saved packages opened by unzip and openpyxl. The XML tests compare
 * whole texts byte for byte, so a change in attribute order or number format shows up at once. The
 * package tests write to a temporary directory and fail, rather than skip, when a tool they need
 * is absent.
 */
#include "core/export/xlsx_writer.h"

#include "core/export/external_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace xlsx_writer_test {

namespace {

using nlohmann::json;

const QByteArray _declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const QByteArray _main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Expected in a sheet that has had a row added, even a blank one; a sheet without rows is written
// without it. A2 is the first cell below the single frozen row.
const QByteArray _frozenPane = R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" )"
                               R"(activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)";

QStringList _names(const Workbook &workbook)
{
    QStringList names;
    for (int i = 0; i < workbook.sheetCount(); ++i)
        names << workbook.sheet(i).name();
    return names;
}

// The sheet data of a one-row sheet holding `cells`.
QByteArray _rowXml(Sheet::Row cells)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("S"));
    sheet.add(std::move(cells));
    const QByteArray xml = Workbook::sheetXml(sheet);
    // 11 is the length of the opening sheetData tag, so the slice starts right after it and ends
    // before the closing one.
    const qsizetype from = xml.indexOf("<sheetData>") + 11;
    return xml.mid(from, xml.indexOf("</sheetData>") - from);
}

TEST(XlsxWriter, ColumnLetters)
{
    // The letters count in base 26 without a zero digit: after Z (25) comes AA (26), and after ZZ
    // (701) comes AAA (702). XFD at 16383 is the last column that Excel has.
    const std::pair<int, const char *> cases[] = {{0, "A"},   {1, "B"},   {25, "Z"},   {26, "AA"},   {27, "AB"},
                                                  {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto &[index, letters] : cases)
        EXPECT_EQ(Workbook::columnName(index), QLatin1String(letters)) << index;
}

// The expected results fix the order of work: forbidden characters become blanks, blanks and
// apostrophes are trimmed from the ends, the name is cut to 31, and only then is it compared with
// the names already present, ignoring case. An apostrophe exposed by the cut is trimmed again.
TEST(XlsxWriter, SheetNamesAreCleanedCutAndMadeUniqueWithoutRegardToCase)
{
    const QString name31 = QStringLiteral("Outstanding receivables by part");
    const QString name40 = QStringLiteral("Outstanding receivables by party and age");
    ASSERT_EQ(name31.size(), 31);
    ASSERT_EQ(name40.size(), 40);
    // One character outside the basic plane takes two UTF-16 units, so after 30 letters a cut at
    // 31 would split it; the whole pair goes instead.
    const QString pair = QString::fromUtf16(u"\U0001F600");

    struct Case
    {
        const char *what;
        QStringList added;
        QStringList expected;
    };
    // SALES becomes SALES (3) because SALES (2) would clash with the Sales (2) given just before.
    // A suffix must fit in the 31 as well: 30 characters plus the four of " (2)" make 34, so the
    // base drops to 27.
    const Case cases[] = {
        {"case-blind clashes count from 2 on the base",
         {"sales", "Sales", "SALES"},
         {"sales", "Sales (2)", "SALES (3)"}},
        {"forbidden characters become blanks, then trimmed", {"a/b:c", " [x] ", "p*q?r\\s"}, {"a b c", "x", "p q r s"}},
        {"nothing left gives Sheet", {"???", "", "  "}, {"Sheet", "Sheet (2)", "Sheet (3)"}},
        {"a 31-character clash keeps 27 characters", {name31, name31}, {name31, name31.left(27) + " (2)"}},
        {"a long name is cut before the clash test", {name40, name31}, {name31, name31.left(27) + " (2)"}},
        {"the counter shortens the base further",
         {QString(30, u'x'), QString(30, u'X'), QString(30, u'x')},
         {QString(30, u'x'), QString(27, u'X') + " (2)", QString(27, u'x') + " (3)"}},
        // A cut never leaves half of a surrogate pair behind.
        {"cut keeps surrogate pairs whole", {QString(30, u'a') + pair}, {QString(30, u'a')}},
        {"no apostrophe at either end", {"'Quoted'", " ' spaced ' ", "it's", "''"}, {"Quoted", "spaced", "it's", "Sheet"}},
        {"a cut that ends on an apostrophe loses it", {QString(30, u'x') + "'y"}, {QString(30, u'x')}},
        {"a clash suffix may follow an apostrophe",
         {QString(26, u'x') + "'abcd", QString(26, u'x') + "'abcd"},
         {QString(26, u'x') + "'abcd", QString(26, u'x') + "' (2)"}},
    };
    for (const Case &c : cases) {
        Workbook workbook;
        for (const QString &name : c.added)
            workbook.addSheet(name);
        EXPECT_EQ(_names(workbook), c.expected) << c.what;
    }

    // Ten clashes on a 31-character name: " (10)" leaves 26 characters of the base.
    Workbook workbook;
    // The first sheet keeps the plain name and the next nine take (2) to (10), so index 9 carries
    // the longer suffix.
    for (int i = 0; i < 10; ++i)
        workbook.addSheet(name31);
    EXPECT_EQ(workbook.sheet(9).name(), name31.left(26) + " (10)");
}

TEST(XlsxWriter, WorksheetXml)
{
    Workbook workbook;
    // Widths are written with at least one decimal, so 12 becomes 12.0, while 8.5 stays as it is.
    Sheet &sheet = workbook.addSheet(QStringLiteral("Ledger"), {12, 34, 8.5});
    sheet.add({t("Cash in Hand", true)});
    // A blank row writes nothing but still takes a number, so the next row is 3.
    sheet.addBlank();
    sheet.add({t("Date", true), t("Particulars", true), t("Debit", true)});
    sheet.add({t("01-04-2024"), n(1500), n(0.25)});
    // Unlike a blank row, a row of empty cells leaves an empty row element with its number, 5.
    sheet.add({Cell(), n(std::nullopt), t(std::nullopt)});
    // Empty cells are left out, yet they hold their places: the sixth cell is written as F6.
    sheet.add({Cell(), t("Opening balance"), Cell(), Cell(), Cell(), n(1500)});

    // Style 1 marks bold cells; it is the second entry of cellXfs in the styles part. Plain cells
    // carry no style attribute.
    const QByteArray expected =
        _declaration + R"(<worksheet xmlns=")" + _main + R"(">)" + _frozenPane +
        R"(<cols><col min="1" max="1" width="12.0" customWidth="1"/><col min="2" max="2" width="34.0" )"
        R"(customWidth="1"/><col min="3" max="3" width="8.5" customWidth="1"/></cols><sheetData>)"
        R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">Cash in Hand</t></is></c></row>)"
        R"(<row r="3"><c r="A3" s="1" t="inlineStr"><is><t xml:space="preserve">Date</t></is></c>)"
        R"(<c r="B3" s="1" t="inlineStr"><is><t xml:space="preserve">Particulars</t></is></c>)"
        R"(<c r="C3" s="1" t="inlineStr"><is><t xml:space="preserve">Debit</t></is></c></row>)"
        R"(<row r="4"><c r="A4" t="inlineStr"><is><t xml:space="preserve">01-04-2024</t></is></c>)"
        R"(<c r="B4"><v>1500</v></c><c r="C4"><v>0.25</v></c></row>)"
        R"(<row r="5"></row>)"
        R"(<row r="6"><c r="B6" t="inlineStr"><is><t xml:space="preserve">Opening balance</t></is></c>)"
        R"(<c r="F6"><v>1500</v></c></row>)"
        R"(</sheetData></worksheet>)";
    EXPECT_EQ(Workbook::sheetXml(sheet).toStdString(), expected.toStdString());

    // The frozen pane is one row whatever the sheet holds, and a sheet of empty rows still has it.
    Sheet &blank = workbook.addSheet(QStringLiteral("Blank"));
    blank.addBlank();
    EXPECT_EQ(Workbook::sheetXml(blank).toStdString(), (_declaration + R"(<worksheet xmlns=")" + _main + R"(">)" +
                                                        _frozenPane + "<sheetData></sheetData></worksheet>")
                                                           .toStdString());
    EXPECT_EQ(blank.frozenRows(), 1);
}

TEST(XlsxWriter, NumbersAreWrittenShortestAndPlainWherePossible)
{
    // Whole numbers below 1e15 in size are written without a fraction; from 1e15 they gain ".0",
    // and from 1e21 the exponent form takes over, as it does below 0.000001. Not-a-number, the
    // infinities and negative zero all become 0. Other values use the fewest digits that read back
    // to the same double: 0.1 + 0.2 needs 17 digits, 0.1 just one.
    const std::pair<double, const char *> cases[] = {
        {1500.0, "1500"},
        {0.25, "0.25"},
        {12.5, "12.5"},
        {-42, "-42"},
        {0, "0"},
        {-0.0, "0"},
        {std::nan(""), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234.5, "1234.5"},
        {-1234.56, "-1234.56"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1000000000000000.0"},
        {-1e15, "-1000000000000000.0"},
        {123456789012345.67, "123456789012345.67"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {0.000001, "0.000001"},
        {0.0000012345, "0.0000012345"},
        {1e-7, "1e-7"},
        {-2.5e-8, "-2.5e-8"},
        {5e-324, "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(_rowXml({n(value)}).toStdString(),
                  std::string(R"(<row r="1"><c r="A1"><v>)") + text + "</v></c></row>")
            << text;
    EXPECT_EQ(_rowXml({n(7, true)}), QByteArray(R"(<row r="1"><c r="A1" s="1"><v>7</v></c></row>)"));
}

TEST(XlsxWriter, TextIsEscapedAndKeptToCharactersXmlAllows)
{
    // Built from a QChar because a NUL inside a plain literal would end the text there.
    const QString nul(QChar(0));
    // Control characters and non-characters that XML 1.0 forbids are dropped, whereas half a
    // surrogate pair is replaced by U+FFFD, the bytes EF BF BD. With two high surrogates before a
    // low one, the first is replaced and the second joins the low one. A carriage return is
    // written as a reference because an XML parser would turn a raw one into a line feed. The cut
    // at 32,767, Excel's limit for a cell, counts UTF-16 units: 32,766 letters and a pair make
    // 32,768, so the whole pair goes.
    const struct
    {
        const char *what;
        QString text;
        QByteArray written;
    } cases[] = {
        {"the five entities", QStringLiteral("Tom & Jerry <Ltd> \"quoted\" 'it'"),
         "Tom &amp; Jerry &lt;Ltd&gt; &quot;quoted&quot; &apos;it&apos;"},
        {"form feed and NUL dropped", "a\fb" + nul + "c\x01\x1f", "abc"},
        {"tab and line feed kept, carriage return as a reference", QStringLiteral("a\tb\nc\rd\r\n"),
         "a\tb\nc&#13;d&#13;\n"},
        {"cut at 32,767 characters", QString(32767, u'x') + "y", QByteArray(32767, 'x')},
        {"the cut keeps a surrogate pair whole", QString(32766, u'x') + QString::fromUtf16(u"\U0001F600"),
         QByteArray(32766, 'x')},
        {"32,767 characters pass whole", QString(32766, u'x') + "y", QByteArray(32766, 'x') + "y"},
        {"empty text", QString(), ""},
        {"rupee sign and Devanagari", QStringLiteral("₹500 खाता"),
         "\xE2\x82\xB9"
         "500 \xE0\xA4\x96\xE0\xA4\xBE\xE0\xA4\xA4\xE0\xA4\xBE"},
        {"surrogate pair is one code point", QString::fromUtf16(u"ok \U0001F600"), "ok \xF0\x9F\x98\x80"},
        {"lone high surrogate", "x" + QString(QChar(0xD83D)) + "y", "x\xEF\xBF\xBDy"},
        {"lone low surrogate", QString(QChar(0xDE00)) + "z", "\xEF\xBF\xBDz"},
        {"high surrogate at the end", "end" + QString(QChar(0xD800)), "end\xEF\xBF\xBD"},
        {"two high surrogates", QString(QChar(0xD800)) + QChar(0xD83D) + QChar(0xDE00), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"non-characters FFFE and FFFF dropped", "a" + QString(QChar(0xFFFE)) + "b" + QChar(0xFFFF), "ab"},
        {"DEL and FFFD pass", QString(QChar(0x7F)) + QChar(0xFFFD), "\x7F\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            _rowXml({t(c.text)}).toStdString(),
            (R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">)" + c.written + "</t></is></c></row>")
                .toStdString())
            << c.what;
    }
}

TEST(XlsxWriter, RowsReachingPastTheLastColumnAreRefused)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("Wide"));
    Sheet::Row full(Sheet::kMaxColumns);
    full.back() = t("XFD");
    sheet.add(full);
    EXPECT_TRUE(Workbook::sheetXml(sheet).contains(R"(<c r="XFD1" t="inlineStr">)"));

    Sheet::Row trailingEmpty(Sheet::kMaxColumns + 5); // empty places write nothing
    // Only filled cells count against the limit, so five surplus empty places are accepted.
    trailingEmpty.front() = n(1);
    sheet.add(trailingEmpty);

    Sheet::Row beyond(Sheet::kMaxColumns + 1);
    beyond.back() = n(1);
    EXPECT_THROW(sheet.add(beyond), std::out_of_range);
    // The refused row has not been added: the count still covers just the two accepted ones.
    EXPECT_EQ(sheet.rows().size(), 2u);
    EXPECT_FALSE(Workbook::sheetXml(sheet).contains("XFE"));
}

TEST(XlsxWriter, CellMakers)
{
    // A missing value yields an empty cell, and the request for bold is dropped with it. An empty
    // text is different: it still counts as text.
    EXPECT_TRUE(n(std::nullopt, true).isEmpty());
    EXPECT_FALSE(n(std::nullopt, true).bold());
    EXPECT_TRUE(t(std::nullopt).isEmpty());
    EXPECT_TRUE(t(static_cast<const char *>(nullptr)).isEmpty());
    EXPECT_TRUE(t("").hasText());
    EXPECT_TRUE(t(42).hasText());
    EXPECT_EQ(t(qint64(-7)).text(), QStringLiteral("-7"));
    EXPECT_TRUE(n(3).hasNumber());
    EXPECT_EQ(n(3).number(), 3.0);
    EXPECT_TRUE(n(2.5, true).bold());
    EXPECT_EQ(t(QStringLiteral("x"), true).text(), QStringLiteral("x"));
    EXPECT_TRUE(Cell().isEmpty());
}

// Runs the real consumers over saved workbooks: unzip for the package, openpyxl for what a user sees.
class XlsxPackageTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so no test works without its
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString save(Workbook &workbook, const QString &fileName)
    {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, before the caller hands the
        // path to another program.
        file.write(workbook.save());
        return path;
    }

    // The workbook as openpyxl reads it back (see check_xlsx.py).
    json readBack(const QString &path)
    {
        // Not __FILE__: a compiler launcher may pass the source by a relative path.
        const QString script = QStringLiteral(VARNELO_TESTS_DIR "/core/export/check_xlsx.py");
        const ToolRun run = runTool(pythonWithOpenpyxl(), {script, path});
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        // With exceptions off, unreadable output gives a discarded value, so the caller's
        // comparison fails instead of the parse throwing.
        return json::parse(run.out.toStdString(), nullptr, false);
    }

    QTemporaryDir m_dir;
};

TEST_F(XlsxPackageTest, PartsStandInOrderWithTheirTexts)
{
    const QString unzip = unzipProgram();
    if (unzip.isEmpty())
        FAIL() << "unzip is not installed (scripts/install-deps installs it)";
    Workbook workbook;
    // Ampersand and angle brackets are not among the characters cleaned from a sheet name, so they
    // must arrive escaped in the workbook part.
    workbook.addSheet(QStringLiteral("P&L <2024>")).add({t("x")});
    workbook.addSheet(QStringLiteral("Notes"));
    const QString path = save(workbook, QStringLiteral("parts.xlsx"));

    EXPECT_EQ(runTool(unzip, {QStringLiteral("-t"), path}).exitCode, 0);
    // -Z1 prints one entry name per line in archive order, so the comparison covers order as well
    // as presence.
    const ToolRun list = runTool(unzip, {QStringLiteral("-Z1"), path});
    EXPECT_EQ(QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));

    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray packageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    // Expected root elements, without the declaration that the loop puts in front. Sheets take the
    // relationship IDs first, rId1 and rId2, and the styles follow as rId3. In the styles, the
    // second cellXfs entry points to font 1, the bold one; sheets refer to it as style 1. The
    // filled sheet is compared with sheetXml itself, so this checks the packing, while
    // WorksheetXml checks the content.
    const std::pair<const char *, QByteArray> parts[] = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" +
             sheetType + R"("/><Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" + sheetType +
             R"("/></Types>)"},
        {"_rels/.rels", R"(<Relationships xmlns=")" + packageRel + R"("><Relationship Id="rId1" Type=")" + rel +
                            R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", R"(<workbook xmlns=")" + _main + R"(" xmlns:r=")" + rel +
                                R"("><sheets><sheet name="P&amp;L &lt;2024&gt;" sheetId="1" r:id="rId1"/>)"
                                R"(<sheet name="Notes" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns=")" + packageRel + R"("><Relationship Id="rId1" Type=")" + rel +
             R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + rel +
             R"(/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId3" Type=")" + rel +
             R"(/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/styles.xml",
         R"(<styleSheet xmlns=")" + _main +
             R"("><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/>)"
             R"(<name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill>)"
             R"(<fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders>)"
             R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
             R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
             R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
             R"(</styleSheet>)"},
        {"xl/worksheets/sheet1.xml", Workbook::sheetXml(workbook.sheet(0)).mid(_declaration.size())},
        {"xl/worksheets/sheet2.xml", R"(<worksheet xmlns=")" + _main + R"("><sheetData></sheetData></worksheet>)"},
    };
    for (const auto &[entry, root] : parts) {
        // unzip reads its name arguments as patterns, where "[" opens a set.
        const QString pattern = QString::fromUtf8(entry).replace(u'[', QStringLiteral("[[]"));
        const ToolRun content = runTool(unzip, {QStringLiteral("-p"), path, pattern});
        EXPECT_EQ(content.out.toStdString(), (_declaration + root).toStdString()) << entry;
    }
}

TEST_F(XlsxPackageTest, OpenpyxlReadsBackSheetsCellsBoldWidthsAndPane)
{
    if (pythonWithOpenpyxl().isEmpty())
        FAIL() << "no python3 with openpyxl (scripts/install-deps installs it)";

    Workbook workbook;
    Sheet &trial = workbook.addSheet(QStringLiteral("Trial Balance"), {12, 40, 14.5});
    trial.add({t("Trial balance", true)});
    trial.addBlank();
    trial.add({t("Code", true), t("Account", true), t("Debit", true)});
    trial.add({t("1000"), t("Cash in Hand"), n(1500)});
    trial.add({Cell(), t("Opening balance"), Cell(), Cell(), Cell(), n(0.25)});
    // The NaN goes out as 0, so D6 is expected to be filled, not empty.
    trial.add({t("Total", true), Cell(), n(12.5, true), n(std::nan(""))});
    // Clashes with the first sheet when case is ignored, so it is read back with the suffix (2).
    workbook.addSheet(QStringLiteral("trial balance"));
    // The slash turns into a blank, which leaves three blanks in a row in the name.
    Sheet &wide = workbook.addSheet(QStringLiteral("Café ₹ / खाता"));
    Sheet::Row wideRow;
    // Fills places 1, 14 and 27 of the row, which are columns A, N and AA.
    for (int i = 1; i <= 27; ++i)
        wideRow.push_back(i % 13 == 1 ? n(i) : Cell());
    wide.add(std::move(wideRow));
    Sheet &mends = workbook.addSheet(QStringLiteral("Texts"));
    // The letters FFFE and FF are plain text and stay; the characters of those codes next to them
    // are dropped. The last text loses its "cut" at 32,767 characters.
    mends.add({t("Tom & Jerry <Ltd> \"quoted\" 'it'"),
               t("lone " + QString(QChar(0xD83D)) + " high, FFFE" + QChar(0xFFFE) + ", FF" + QChar(0x0C) + "end"),
               t(QString::fromUtf16(u"tab\there\nnext line \U0001F600")), t("carriage\r\nreturn\r"),
               t(QString(32767, u'x') + "cut")});
    workbook.addSheet(QStringLiteral("'Quoted'"));

    // Cells are listed as address, value and bold. nlohmann::json turns a braced list into an
    // object when each element is a pair that starts with a string, so widths become objects,
    // while the three-part cells stay arrays. Empty ones need json::object() and json::array()
    // because bare braces would mean null.
    const json expected = {
        {"sheets",
         {{{"name", "Trial Balance"},
           {"freeze", "A2"},
           {"widths", {{"A", 12.0}, {"B", 40.0}, {"C", 14.5}}},
           {"cells",
            {{"A1", "Trial balance", true},
             {"A3", "Code", true},
             {"B3", "Account", true},
             {"C3", "Debit", true},
             {"A4", "1000", false},
             {"B4", "Cash in Hand", false},
             {"C4", 1500, false},
             {"B5", "Opening balance", false},
             {"F5", 0.25, false},
             {"A6", "Total", true},
             {"C6", 12.5, true},
             {"D6", 0, false}}}},
          {{"name", "trial balance (2)"}, {"freeze", nullptr}, {"widths", json::object()}, {"cells", json::array()}},
          {{"name", "Café ₹   खाता"},
           {"freeze", "A2"},
           {"widths", json::object()},
           {"cells", {{"A1", 1, false}, {"N1", 14, false}, {"AA1", 27, false}}}},
          {{"name", "Texts"},
           {"freeze", "A2"},
           {"widths", json::object()},
           {"cells",
            {{"A1", "Tom & Jerry <Ltd> \"quoted\" 'it'", false},
             {"B1", "lone \xEF\xBF\xBD high, FFFE, FFend", false},
             {"C1", "tab\there\nnext line \xF0\x9F\x98\x80", false},
             {"D1", "carriage\r\nreturn\r", false},
             {"E1", std::string(32767, 'x'), false}}}},
          {{"name", "Quoted"}, {"freeze", nullptr}, {"widths", json::object()}, {"cells", json::array()}}}}};
    const json actual = readBack(save(workbook, QStringLiteral("report.xlsx")));
    EXPECT_EQ(actual, expected) << "actual:   " << actual.dump() << "\nexpected: " << expected.dump();
}

TEST_F(XlsxPackageTest, WorkbookWithoutSheetsSavesOneEmptySheet1)
{
    Workbook workbook;
    // Saving adds the missing sheet to the workbook itself, since a workbook must have at least
    // one; hence save must run before the sheet is examined.
    const QByteArray bytes = workbook.save();
    ASSERT_EQ(workbook.sheetCount(), 1);
    EXPECT_EQ(workbook.sheet(0).name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(Workbook::sheetXml(workbook.sheet(0)),
              _declaration + R"(<worksheet xmlns=")" + _main + R"("><sheetData></sheetData></worksheet>)");
    // A second save keeps the one sheet rather than adding another.
    workbook.save();
    EXPECT_EQ(workbook.sheetCount(), 1);

    // Comes after the checks that need no Python, so those still run without it.
    if (pythonWithOpenpyxl().isEmpty())
        FAIL() << "no python3 with openpyxl (scripts/install-deps installs it)";
    const json expected = {
        {"sheets", {{{"name", "Sheet1"}, {"freeze", nullptr}, {"widths", json::object()}, {"cells", json::array()}}}}};
    EXPECT_EQ(readBack(save(workbook, QStringLiteral("empty.xlsx"))), expected);
}

} // namespace

} // namespace xlsx_writer_test
