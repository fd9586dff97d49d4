/*
 * Checks how an archive is read, from finding the end record and walking the central directory to
 * locating each entry's data and limiting how much is inflated or kept. Archives are built in
 * memory with makeZip, and the damaged ones come from overwriting header fields at computed
 * offsets. The outcomes to keep apart are an entry skipped quietly, ZipFormatException for a
 * missing end record, ZipLimitException for too much data, and another std::runtime_error for
 * damaged contents. The final test follows a limit failure through readTableBytes to the message
 * it gives.
 */
#include "core/import/tables/zip_reader.h"

#include "core/import/import_test_support.h"
#include "core/import/tables/table_reader.h"
#include "core/import/tables/zlib_inflate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zip_reader_test {

using namespace importtest;

namespace {

QStringList names(const QList<ZipEntry> &entries)
{
    QStringList out;
    for (const ZipEntry &entry : entries)
        out.append(entry.name);
    return out;
}

// Writes the low byte first, as zip headers store numbers, and replaces bytes in place so that all
// other offsets stay valid. Writing to a QByteArray detaches it from its copies, so the tests can
// patch a copy and go on measuring the original.
void setU16(QByteArray &bytes, qsizetype at, quint32 value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

void setU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    setU16(bytes, at, value & 0xFFFF);
    setU16(bytes, at + 2, value >> 16);
}

// The end record is 22 fixed bytes followed by the comment, so the result is right only if
// commentLength matches the comment in the archive.
qsizetype eocdOffset(const QByteArray &zip, qsizetype commentLength = 0)
{
    return zip.size() - 22 - commentLength;
}

// Offset of the central directory as the end record states it.
qsizetype directoryOffset(const QByteArray &zip, qsizetype commentLength = 0)
{
    const qsizetype eocd = eocdOffset(zip, commentLength);
    // The directory offset is the four-byte field at byte 16 of the end record. Reading through
    // uchar matters, because a signed char of 0x80 or more would be extended with ones and spoil
    // the combined value.
    const auto *p = reinterpret_cast<const uchar *>(zip.constData()) + eocd + 16;
    return qsizetype(p[0]) | qsizetype(p[1]) << 8 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 24;
}

} // namespace

TEST(ZipReader, ReadsStoredAndDeflatedEntriesInDirectoryOrder)
{
    const QByteArray text = QByteArray("hello zip ").repeated(50);
    // The third value is the compression method: 0 stores the bytes as they are and 8 deflates
    // them.
    const QByteArray zip = makeZip({{"b.txt", "stored bytes", 0}, {"dir/a.xml", text, 8}, {"ünï.txt", "x", 0}});
    const QList<ZipEntry> entries = readZip(zip);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QString("b.txt"));
    EXPECT_EQ(entries[0].bytes, QByteArray("stored bytes"));
    EXPECT_EQ(entries[1].name, QString("dir/a.xml"));
    EXPECT_EQ(entries[1].bytes, text);
    EXPECT_EQ(entries[2].name, QString::fromUtf8("ünï.txt"));
}

TEST(ZipReader, FindsTheEndRecordBehindAnArchiveComment)
{
    const QByteArray comment(100, 'c');
    const QByteArray zip = makeZip({{"a.txt", "A"}}, comment);
    // Confirms the fixture before relying on it: 22 bytes of record and 100 of comment put the
    // signature 122 bytes from the end.
    ASSERT_EQ(zip.mid(zip.size() - 122, 4), QByteArray("PK\x05\x06"));
    EXPECT_EQ(names(readZip(zip)), QStringList{"a.txt"});

    // 65535 is the most that the 16-bit comment length can state, which puts the record as far
    // from the end as the format allows.
    const QByteArray longest = makeZip({{"a.txt", "A"}}, QByteArray(65535, 'c'));
    EXPECT_EQ(names(readZip(longest)), QStringList{"a.txt"});
}

TEST(ZipReader, RefusesDataWithoutAnEndRecord)
{
    const QByteArray zip = makeZip({{"a.txt", "A"}});
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Two rows sit just outside a limit. The 21 bytes carry the right signature but are one short
    // of a whole record, and 65536 bytes of junk start the record 65558 bytes before the end, one
    // more than 22 + 65535.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"21 bytes", QByteArray("PK\x05\x06", 4) + QByteArray(17, '\0')},
        {"plain text", QByteArray("Date,Narration,Amount\n01/04/2024,Opening,100\n")},
        {"end record 65558 bytes before the end", zip + QByteArray(65536, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readZip(c.bytes);
            // Reached only when readZip returns normally. An exception of another type leaves the
            // try block and is reported by GoogleTest as a failure of the test.
            ADD_FAILURE() << "no exception";
        } catch (const ZipFormatException &e) {
            EXPECT_EQ(e.message, QString("Not a zip file (no end-of-archive record)"));
            EXPECT_STREQ(e.what(), "Not a zip file (no end-of-archive record)");
        }
    }
    // The 22 bytes of an empty archive, and junk that still leaves the record in range, do read.
    EXPECT_TRUE(readZip(makeZip({})).isEmpty());
    // Here the record starts exactly 65557 bytes before the end. The junk was added after the
    // archive was built, so the record's comment length does not cover it, and the reader must not
    // insist that it does.
    EXPECT_EQ(names(readZip(zip + QByteArray(65535, 'x'))), QStringList{"a.txt"});
}

TEST(ZipReader, SkipsFoldersAndUnsupportedMethods)
{
    // Methods 12 and 14 are neither stored nor deflated. Such entries are left out without an
    // exception, and those after them must still be read.
    const QByteArray zip = makeZip({{"xl/", "", 0},
                                    {"bzip2.bin", "BZh91AY&SY", 12},
                                    {"xl/workbook.xml", "<workbook/>"},
                                    {"lzma.bin", "\x5d\x00\x00", 14},
                                    {"stored.txt", "plain", 0}});
    EXPECT_EQ(names(readZip(zip)), (QStringList{"xl/workbook.xml", "stored.txt"}));
}

TEST(ZipReader, ListsDuplicatedNamesInDirectoryOrder)
{
    const QList<ZipEntry> entries = readZip(makeZip({{"a.xml", "first"}, {"b.xml", "b"}, {"a.xml", "second"}}));
    // An ASSERT, because the indexing below would run out of range on a shorter list.
    ASSERT_EQ(names(entries), (QStringList{"a.xml", "b.xml", "a.xml"}));
    EXPECT_EQ(entries[0].bytes, QByteArray("first"));
    EXPECT_EQ(entries[2].bytes, QByteArray("second"));
}

TEST(ZipReader, IgnoresCrcValues)
{
    ZipSpec spec{"a.txt", "checked by nobody"};
    spec.wrongCrc = true;
    const QList<ZipEntry> entries = readZip(makeZip({spec}));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].bytes, QByteArray("checked by nobody"));
}

TEST(ZipReader, FindsDataByTheLocalHeaderLengths)
{
    // Data starts after the 30-byte local header, the name and the local extra field. The two
    // headers deliberately disagree here: taking the central length of 4 in place of the local 28
    // would start reading 24 bytes too early.
    ZipSpec deflated{"a.txt", "deflated data"};
    deflated.localExtra = QByteArray(28, '\x01');
    deflated.centralExtra = QByteArray(4, '\x02');
    deflated.fileComment = "a comment";
    ZipSpec stored{"b.txt", "stored data", 0};
    stored.localExtra = QByteArray(3, '\x03');
    const QList<ZipEntry> entries = readZip(makeZip({deflated, stored}));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].bytes, QByteArray("deflated data"));
    EXPECT_EQ(entries[1].bytes, QByteArray("stored data"));
}

TEST(ZipReader, DecodesNamesAsUtf8WithReplacement)
{
    // 0xFF never occurs in valid UTF-8, so it becomes one U+FFFD and the entry stays readable
    // under the altered name.
    const QList<ZipEntry> entries = readZip(makeZip({{"bad\xFFname", "x", 0}}));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QString::fromUtf16(u"bad\uFFFDname"));
}

TEST(ZipReader, GivesNoEntriesForAnUnusableDirectory)
{
    const QByteArray zip = makeZip({{"a.txt", "A"}, {"b.txt", "B"}});
    const qsizetype eocd = eocdOffset(zip);

    QByteArray offsetBeyond = zip;
    setU32(offsetBeyond, eocd + 16, quint32(zip.size() + 10));
    EXPECT_TRUE(readZip(offsetBeyond).isEmpty());

    QByteArray noRecords = zip;
    // Byte 10 of the end record holds the total number of directory records.
    setU16(noRecords, eocd + 10, 0);
    EXPECT_TRUE(readZip(noRecords).isEmpty());

    QByteArray wrongSignature = zip;
    // Breaks the signature of the first directory record, and with it the whole walk: b.txt is not
    // reported either.
    wrongSignature[directoryOffset(zip)] = 'X';
    EXPECT_TRUE(readZip(wrongSignature).isEmpty());

    // The record count bounds the walk: one record read of two.
    QByteArray oneRecord = zip;
    setU16(oneRecord, eocd + 10, 1);
    EXPECT_EQ(names(readZip(oneRecord)), QStringList{"a.txt"});
}

TEST(ZipReader, SkipsEntriesThatPointOutsideTheFile)
{
    const QByteArray zip = makeZip({{"a.txt", "A", 0}, {"b.txt", "B", 0}, {"c.txt", "C", 0}});
    const qsizetype dir = directoryOffset(zip);
    // A central record is 46 fixed bytes plus its name, here five characters, with no extra field
    // or comment. Changing the names in this archive means changing these steps.
    const qsizetype second = dir + 46 + 5;
    const qsizetype third = second + 46 + 5;

    QByteArray localBeyond = zip;
    // Byte 42 of a central record is the local header offset. With size - 29 the 30-byte header
    // would end one byte past the file, the smallest overrun there is.
    setU32(localBeyond, second + 42, quint32(zip.size() - 29)); // local header + 30 runs past the end
    EXPECT_EQ(names(readZip(localBeyond)), (QStringList{"a.txt", "c.txt"}));

    QByteArray dataBeyond = zip;
    // Byte 20 is the compressed size. Only the entry with the bad field is lost; its neighbours
    // are still read.
    setU32(dataBeyond, third + 20, quint32(zip.size())); // compressed size past the end
    EXPECT_EQ(names(readZip(dataBeyond)), (QStringList{"a.txt", "b.txt"}));
}

TEST(ZipReader, FailsOtherwiseForANameBeyondTheFileOrBadDeflateData)
{
    const QByteArray zip = makeZip({{"a.txt", "A", 0}});
    QByteArray longName = zip;
    // Byte 28 is the name length. The name would run past the end of the file, and this raises an
    // error instead of skipping the entry.
    setU16(longName, directoryOffset(zip) + 28, 60000);
    EXPECT_THROW(readZip(longName), std::runtime_error);

    // The bytes are stored first and relabelled as deflated afterwards, so that makeZip does not
    // compress them into a valid stream. Both headers are patched to agree; the local method is at
    // byte 8 of the file because the first local header starts at 0.
    ZipSpec corrupt{"bad.xml", "\xFF\xFF\xFF\xFF not deflate", 0};
    QByteArray badDeflate = makeZip({corrupt});
    setU16(badDeflate, 8, 8);                                // local method
    setU16(badDeflate, directoryOffset(badDeflate) + 10, 8); // central method
    EXPECT_THROW(readZip(badDeflate), std::runtime_error);

    // Three bytes of a valid stream, which therefore stops before its end marker.
    const QByteArray cutShort = deflateRaw(QByteArray(1000, 'a')).left(3);
    QByteArray truncated = makeZip({{"cut.xml", cutShort, 0}});
    setU16(truncated, 8, 8);
    setU16(truncated, directoryOffset(truncated) + 10, 8);
    EXPECT_THROW(readZip(truncated), std::runtime_error);

    // EXPECT_THROW also accepts classes derived from the one it names, so it cannot show that this
    // is not a ZipFormatException. The read is repeated with that handler first to tell them
    // apart.
    try {
        readZip(badDeflate);
    } catch (const ZipFormatException &) {
        ADD_FAILURE() << "damaged data is not a missing end record";
    } catch (const std::runtime_error &) {
    }
}

TEST(ZipReader, CapsWhatOneEntryAndOneArchiveInflateTo)
{
    const QByteArray kilobyte(1024, 'z');
    const QByteArray zip = makeZip({{"a.xml", kilobyte}, {"b.xml", kilobyte}, {"c.txt", kilobyte, 0}});
    // Both limits are inclusive: each entry is exactly 1024 bytes and the three make 3072. One
    // byte less on either limit makes the read throw, and the stored entry counts towards the
    // total like the deflated ones.
    EXPECT_EQ(readZip(zip, ZipLimits{1024, 3072}).size(), 3);
    EXPECT_THROW(readZip(zip, ZipLimits{1023, 1 << 20}), std::runtime_error);
    EXPECT_THROW(readZip(zip, ZipLimits{1024, 3071}), std::runtime_error);

    // A megabyte of zeros deflates to about a kilobyte; it is the inflated size that counts.
    const QByteArray bomb = makeZip({{"a.xml", QByteArray(1 << 20, '\0')}});
    // The total limit of 1 << 30 is far out of reach, so only the entry limit can cause this
    // failure.
    EXPECT_THROW(readZip(bomb, ZipLimits{1 << 19, 1 << 30}), std::runtime_error);
}

TEST(ZipReader, KeepsAtMostTheRunCapOfEachMarkupStretchOfAnXmlPart)
{
    // The cap counts from each "<": the tag and the text after it, up to the next "<".
    const QByteArray xml = "<si><t>" + QByteArray(100, 'x') + "</t></si><si><t>short</t></si>";
    const QByteArray kept = "<si><t>" + QByteArray(9, 'x') + "</t></si><si><t>short</t></si>";
    ZipLimits limits;
    // "<t>" takes 3 of the 12 bytes, leaving 9 for the x's, while "<t>short" is 8 bytes and
    // survives whole.
    limits.maxMarkupRun = 12;
    const QList<ZipEntry> entries =
        readZip(makeZip({{"xl/sharedStrings.xml", xml}, {"xl/Stored.XML", xml, 0}, {"notes.txt", xml}}), limits);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].bytes, kept);
    EXPECT_EQ(entries[1].bytes, kept);
    EXPECT_EQ(entries[2].bytes, xml); // not markup: every byte
    EXPECT_EQ(readZip(makeZip({{"a.xml", xml}})).first().bytes, xml); // no cap unless asked

    // What is dropped still counts towards the limits: they bound the work of a read.
    limits.maxEntryBytes = xml.size() - 1;
    EXPECT_THROW(readZip(makeZip({{"a.xml", xml}}), limits), ZipLimitException);
    EXPECT_THROW(readZip(makeZip({{"a.xml", xml, 0}}), limits), ZipLimitException);
}

TEST(ZipReader, TheRunCapFinishesACharacterAndKeepsTheSameWhateverThePieces)
{
    // A cap of 5 falls inside "é" (two bytes): the character is finished, the rest of the stretch dropped up to
    // the next "<", and so on.
    const QByteArray data = "<t>c\xC3\xA9"
                           "f\xC3\xA9</t>" +
                           QByteArray(3000, 'y') + "<t>z</t>";
    // "<t>c" is 4 bytes, so the fifth is the first half of "é" and its second half is kept too.
    // "</t>" leaves room for a single y, and the other 2999 are dropped.
    const QByteArray kept = "<t>c\xC3\xA9</t>y<t>z</t>";
    for (const qsizetype piece : {1, 2, 3, 7, 4096}) {
        SCOPED_TRACE(piece);
        // A new cap for each piece size, since it carries its count from one keep call to the
        // next. With pieces of one byte, "é" arrives in two calls and must still be finished.
        MarkupRunCap cap(5);
        QByteArray out;
        for (qsizetype at = 0; at < data.size(); at += piece)
            cap.keep(QByteArrayView(data).sliced(at, std::min(piece, data.size() - at)), out);
        EXPECT_EQ(out, kept);
    }
}

TEST(ZipReader, TheProgramsLimitsAreTwoHundredFiftySixAndFiveHundredTwelveMebibytes)
{
    EXPECT_EQ(ZipLimits{}.maxEntryBytes, qsizetype(256) * 1024 * 1024);
    EXPECT_EQ(ZipLimits{}.maxTotalBytes, qsizetype(512) * 1024 * 1024);
}

} // namespace zip_reader_test

namespace zip_reader_test_zip64 {

using namespace importtest;

// A ZIP64 extra field (tag 1) with the uncompressed size, compressed size and local header offset.
QByteArray zip64Extra(quint64 uncompressed, quint64 compressed, quint64 offset)
{
    QByteArray body;
    // The format fixes this order. Each value takes 8 bytes with the low half first, so the body
    // is 24 bytes, and the length written below leaves out the 4 bytes of tag and length.
    for (quint64 v : {uncompressed, compressed, offset}) {
        putU32(body, quint32(v & 0xFFFFFFFF));
        putU32(body, quint32(v >> 32));
    }
    QByteArray extra;
    putU16(extra, 1);
    putU16(extra, quint32(body.size()));
    return extra + body;
}

// An archive of one stored entry whose central header keeps its sizes and offset in a ZIP64 extra field, as
// writers do for entries past four gigabytes (and some for every entry); without the field the sizes are unknown.
QByteArray zip64Archive(const QByteArray &name, const QByteArray &content, std::optional<quint64> declared)
{
    ZipSpec spec(name, content, 0);
    if (declared)
        spec.centralExtra = zip64Extra(*declared, quint64(content.size()), 0);
    QByteArray zip = makeZip({spec});
    // Counts back from the end of the archive over the 22-byte end record and the single central
    // record. This holds only for one entry without a file comment and an archive without a
    // comment.
    const qsizetype central = zip.size() - 22 - (46 + name.size() + spec.centralExtra.size());
    // Fields 20, 24 and 42 are the compressed size, the uncompressed size and the local header
    // offset. All ones in them means that the real value is in the ZIP64 extra field.
    for (qsizetype field : {20, 24, 42})
        for (int k = 0; k < 4; ++k)
            zip[central + field + k] = char(0xFF);
    return zip;
}

TEST(ZipReader, Zip64SizesAreReadAndAnEntryPastTheLimitIsTooLarge)
{
    // The declared 6 is the true length of "<row/>".
    const QList<ZipEntry> read = readZip(zip64Archive("xl/worksheets/sheet1.xml", "<row/>", 6));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].bytes, QByteArray("<row/>"));
    // An entry declaring more than its limit, or whose sizes cannot be read, is not passed over in silence.
    EXPECT_THROW(readZip(zip64Archive("xl/worksheets/sheet1.xml", "<row/>", quint64(5) << 30)), ZipLimitException);
    EXPECT_THROW(readZip(zip64Archive("xl/worksheets/sheet1.xml", "<row/>", std::nullopt)), ZipLimitException);
    QString said;
    try {
        // The archive declares 5 GiB but holds six bytes, so the refusal rests on the declared
        // size. If nothing is thrown, the string stays empty and the comparison below fails.
        readTableBytes(zip64Archive("xl/worksheets/sheet1.xml", "<row/>", quint64(5) << 30), "big.xlsx");
    } catch (const TableReadException &e) {
        said = e.message;
    }
    EXPECT_EQ(said, QStringLiteral("That workbook is too large to read. Save the sheet you need as .csv, or split it into "
                             "smaller files, and try again."));
}

} // namespace zip_reader_test_zip64
