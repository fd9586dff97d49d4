/*
 * Checks turning pasted text into a file or folder, judging a file's kind and size from its
 * record, and copying it into a folder. The file tests on disk work in temporary folders filled by
 * _write. A last test covers the table of GST state codes.
 */
#include "core/files/picked_file.h"
#include "core/gst/gst_states.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace picked_file_test {

namespace {

// A failed ASSERT returns from this helper only, so the calling test goes on.
void _write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PickedFile, PastedPathsWithQuotesAndBlanksAreAccepted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("April.csv");
    _write(path, "a,b\n");
    // Blanks outside the quotes and the quotes themselves are stripped, leaving the bare path.
    // Quotes around nothing, as tried below, give no file.
    const auto picked = pickFileAtPath("  \"" + path + "\" ");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->path, path);
    EXPECT_EQ(picked->name, "April.csv");
    EXPECT_EQ(picked->size, 4);
    EXPECT_TRUE(picked->isCsv());
    EXPECT_EQ(picked->extension(), "csv");

    EXPECT_FALSE(pickFileAtPath(dir.path()));
    EXPECT_FALSE(pickFileAtPath("  \"\" "));
    EXPECT_FALSE(pickFileAtPath(dir.filePath("missing.csv")));

    EXPECT_EQ(folderAtPath("\"" + dir.path() + "\"  "), dir.path());
    EXPECT_FALSE(folderAtPath(path));
}

TEST(PickedFile, KindsAndSizeText)
{
    // Building the record directly means no file has to exist, so sizes can be chosen freely.
    auto file = [](const char *name, qint64 size = 0) { return PickedFile{QString("/x/") + name, name, {}, size}; };
    EXPECT_TRUE(file("bill.PDF").isPdf());
    EXPECT_EQ(file("data.tar.gz").extension(), "gz");
    // A leading dot does not start an extension, and of several dots the last one counts.
    EXPECT_EQ(file(".profile").extension(), "");
    EXPECT_EQ(file("README").extension(), "");
    EXPECT_TRUE(file("logo.JPEG").isImage());
    EXPECT_FALSE(file("logo.bmp").isImage());
    EXPECT_TRUE(file("old.xls").isLegacyXls());
    EXPECT_TRUE(file("rows.tsv").isCsv());

    EXPECT_EQ(file("a", 1023).sizeText(), "1023 B");
    // 1536 / 1024 is 1.5, which rounds up to 2. The unit is chosen before rounding, so 1048575
    // bytes show as 1024 KB and not 1.0 MB.
    EXPECT_EQ(file("a", 1536).sizeText(), "2 KB");
    EXPECT_EQ(file("a", 1048575).sizeText(), "1024 KB");
    EXPECT_EQ(file("a", 1048576).sizeText(), "1.0 MB");
}

TEST(PickedFile, CopyIntoFolderReplacesAFileOfTheSameName)
{
    QTemporaryDir from, to;
    const QString source = from.filePath("backup.sqlite");
    _write(source, "new");
    _write(to.filePath("backup.sqlite"), "old contents");
    const CopyResult result = copyIntoFolder(source, to.path());
    ASSERT_TRUE(result.copy) << result.error.toStdString();
    QFile copy(*result.copy);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "new");
    EXPECT_FALSE(QFile::exists(to.filePath("backup.sqlite.part")));

    EXPECT_FALSE(copyIntoFolder(source, to.filePath("no/such/folder")).copy);
}

TEST(GstStates, TableHasThirtySixStatesWithoutTwentyFiveAndTwentyEight)
{
    // This must stop the test on a mismatch, because front and back on an empty table are
    // undefined.
    ASSERT_EQ(gstStates().size(), 36u);
    EXPECT_EQ(gstStates().front().code, "01");
    EXPECT_EQ(gstStates().back().name, "Ladakh");
    EXPECT_FALSE(gstStateName("25"));
    EXPECT_FALSE(gstStateName("28"));
    // Codes are matched as two-character text, so a missing leading zero finds nothing.
    EXPECT_FALSE(gstStateName("7"));
    EXPECT_EQ(gstStateLabel("27"), "Maharashtra (27)");
}

} // namespace picked_file_test
