/*
 * Checks the ZIP writer mainly from outside, by having the external unzip program test, list and
 * extract the archives it produces. The fixture finds that program and owns a temporary folder;
 * its helpers put an archive there and run unzip on it. One test also walks the raw header bytes
 * to check what the listing does not show, and another compares the file-writing path with the
 * in-memory one byte for byte.
 */
#include "core/export/zip_writer.h"

#include "core/export/external_tools.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zip_writer_test {

namespace {

// ZIP stores numbers low byte first, so bytes 00 08 read as 0x0800. The casts to quint8 come
// before the shift because a plain char may be negative and would spread its sign bits over the
// high byte. The caller must make sure that at + 1 is inside the array.
quint16 _read16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// A fixed seed yields the same bytes on each run, so a failure can be repeated.
QByteArray _randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator.generate() & 0xFF);
    return bytes;
}

// The result depends on the title alone, so two calls with the same title give equal bytes; the
// finishToFile test builds its expected archive that way. The repeated lines make it compress
// well, in contrast to _randomBytes.
QByteArray _fakePdf(const QString &title)
{
    QByteArray pdf = "%PDF-1.4\n% " + title.toUtf8() + "\n";
    for (int i = 0; i < 200; ++i)
        pdf += "BT /F1 10 Tf 40 " + QByteArray::number(800 - i * 3) + " Td (Ledger line) Tj ET\n";
    return pdf + "%%EOF\n";
}

class ZipWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without unzip the tests
        // fail here instead of starting an empty program path.
        m_unzip = unzipProgram();
        if (m_unzip.isEmpty())
            FAIL() << "unzip is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // The QFile is closed when it goes out of scope on return, so the bytes are flushed before the
    // returned path is handed to unzip.
    QString write(const QString &fileName, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    ToolRun unzip(const QStringList &arguments) { return runTool(m_unzip, arguments); }

    QString m_unzip;
    QTemporaryDir m_dir;
};

TEST_F(ZipWriterTest, PdfSetKeepsOrderNamesContentsAndPassesUnzipTest)
{
    const QList<std::pair<QString, QByteArray>> pdfs{
        {QStringLiteral("Star_Traders.pdf"), _fakePdf(QStringLiteral("Star Traders"))},
        {QStringLiteral("Cash_in_Hand.pdf"), _fakePdf(QStringLiteral("Cash in Hand"))},
        {QStringLiteral("Star_Traders_2.pdf"), _fakePdf(QStringLiteral("Star Traders"))},
        {QStringLiteral("Café ₹ खाता.pdf"), _fakePdf(QStringLiteral("Café"))},
        {QStringLiteral("ledger.pdf"), QByteArray()},
        // Larger than one deflate output step and incompressible, as an image-heavy PDF would be.
        {QStringLiteral("Bank_Account.pdf"), _randomBytes(1 << 20, 7)},
    };
    // The second is even on purpose: ZIP times count in steps of two seconds, so 44 survives and
    // the listing can be matched on 103044, whereas 45 could not be stored.
    const QDateTime packedAt(QDate(2024, 3, 15), QTime(10, 30, 44));
    const QString path = write(QStringLiteral("Ledgers.zip"), zipPdfs(pdfs, packedAt));

    const ToolRun test = unzip({QStringLiteral("-t"), path});
    EXPECT_EQ(test.exitCode, 0) << test.out.constData() << test.err.constData();
    EXPECT_TRUE(test.out.contains("No errors detected")) << test.out.constData();

    const ToolRun list = unzip({QStringLiteral("-Z1"), path});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    QStringList expectedNames;
    for (const auto &[name, bytes] : pdfs)
        expectedNames << name;
    // Comparing whole lists checks the order of the entries as well as their names.
    EXPECT_EQ(QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts), expectedNames);

    for (const auto &[name, bytes] : pdfs) {
        const ToolRun content = unzip({QStringLiteral("-p"), path, name});
        EXPECT_EQ(content.exitCode, 0) << name.toStdString();
        // A plain boolean comparison keeps a mismatch from printing a megabyte of random bytes.
        EXPECT_TRUE(content.out == bytes) << name.toStdString();
    }

    // Regular files rw-r--r--, deflated, stamped with the moment of packing (two-second resolution).
    const ToolRun details = unzip({QStringLiteral("-Z"), QStringLiteral("-T"), path});
    ASSERT_EQ(details.exitCode, 0);
    const QStringList lines = QString::fromUtf8(details.out).split(u'\n', Qt::SkipEmptyParts);
    // The listing also has header and total lines, so only lines starting with a dash, the mark of
    // a regular file, are examined. The count compared after the loop catches a listing in which
    // no line, or too few, matched.
    int entryLines = 0;
    for (const QString &line : lines) {
        if (!line.startsWith(u'-'))
            continue;
        ++entryLines;
        EXPECT_TRUE(line.startsWith(QStringLiteral("-rw-r--r--"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" defN ")) || line.contains(QStringLiteral(" defF ")) ||
                    line.contains(QStringLiteral(" defX ")) || line.contains(QStringLiteral(" defS ")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("20240315.103044"))) << line.toStdString();
    }
    EXPECT_EQ(entryLines, pdfs.size());
}

TEST_F(ZipWriterTest, EveryEntryIsDeflatedWithTheUtf8NameFlag)
{
    ZipWriter writer;
    writer.add(QStringLiteral("ä.txt"), QByteArray("hello hello hello"));
    writer.add(QStringLiteral("b.txt"), QByteArray());
    EXPECT_EQ(writer.entryCount(), 2);
    const QByteArray archive = writer.finish();
    EXPECT_EQ(writer.entryCount(), 0);

    // Walk the local headers: signature, flags (bit 11 = UTF-8 name) and method (8 = deflate).
    qsizetype at = 0;
    for (const char *name : {"ä.txt", "b.txt"}) {
        ASSERT_EQ(archive.mid(at, 4), QByteArray("PK\x03\x04", 4));
        EXPECT_EQ(_read16(archive, at + 6), 0x0800);
        EXPECT_EQ(_read16(archive, at + 8), 8);
        EXPECT_EQ(archive.mid(at + 30, _read16(archive, at + 26)), QByteArray(name));
        const quint32 compressed = quint32(quint8(archive[at + 18])) | quint32(quint8(archive[at + 19])) << 8 |
                                   quint32(quint8(archive[at + 20])) << 16 | quint32(quint8(archive[at + 21])) << 24;
        // A local header has 30 fixed bytes, then the name, then the data. For the first entry the
        // name is 6 bytes in UTF-8, so the step is 36 plus the compressed size. The extra field
        // length is not added, so the walk relies on that field being empty; otherwise the next
        // signature check would miss.
        at += 30 + _read16(archive, at + 26) + compressed;
    }
    EXPECT_EQ(archive.mid(at, 4), QByteArray("PK\x01\x02", 4));

    const QString path = write(QStringLiteral("two.zip"), archive);
    EXPECT_EQ(unzip({QStringLiteral("-t"), path}).exitCode, 0);
}

TEST_F(ZipWriterTest, FinishToFileWritesTheArchiveAtomically)
{
    const QDateTime moment(QDate(2024, 4, 1), QTime(9, 0));
    ZipWriter writer(moment);
    writer.add(QStringLiteral("a.pdf"), _fakePdf(QStringLiteral("a")));
    const QString path = m_dir.filePath(QStringLiteral("set.zip"));
    QString error;
    ASSERT_TRUE(writer.finishToFile(path, &error)) << error.toStdString();
    EXPECT_EQ(writer.entryCount(), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both archives carry the same fixed moment, since the time is stored in each entry and a
    // differing clock reading would break the byte comparison.
    EXPECT_EQ(file.readAll(), zipPdfs({{QStringLiteral("a.pdf"), _fakePdf(QStringLiteral("a"))}}, moment));
    EXPECT_EQ(unzip({QStringLiteral("-t"), path}).exitCode, 0);

    // A folder that does not exist: the write fails with a reason and leaves nothing behind.
    ZipWriter failing(moment);
    failing.add(QStringLiteral("a.pdf"), QByteArray("x"));
    const QString badPath = m_dir.filePath(QStringLiteral("missing/set.zip"));
    EXPECT_FALSE(failing.finishToFile(badPath, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(badPath));
}

} // namespace

} // namespace zip_writer_test
