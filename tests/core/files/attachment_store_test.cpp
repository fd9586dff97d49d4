/*
 * Checks how attachments are named, copied, found and removed in a folder next to the database
 * file. Adding a file returns a stored name made of the clock's milliseconds and the safe form of
 * the given name; fileFor and remove later take that name. The last test passes hostile names to
 * both and then checks that the database file survived.
 */
#include "core/files/attachment_store.h"

#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace attachment_store_test {

namespace {

// Replacement works character by character, so the space and the # in "Bill #12" give two
// underscores. Dots are kept, an empty name becomes "file" and 200 letters are cut to 80.
TEST(AttachmentStore, SafeNames)
{
    struct Case { QString given; QString safe; };
    const Case cases[] = {
        {"Bill #12 (final).pdf", "Bill__12__final_.pdf"},
        {"a-b_c.9.PDF", "a-b_c.9.PDF"},
        {"₹€/\\:", "_____"}, // one "_" for each character outside the set
        {"", "file"},
        {QString(200, u'a'), QString(80, u'a')},
        {"../../etc/passwd", ".._.._etc_passwd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AttachmentStore::safeName(c.given), c.safe) << c.given.toStdString();
}

TEST(AttachmentStore, AddCopiesUnderTheTimeAndSafeNameInsideTheFolder)
{
    QTemporaryDir dir;
    // The fixed clock makes the prefix of the stored name predictable.
    const testsupport::FakeClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123));
    const AttachmentStore store(dir.filePath("acme/varnelo.sqlite"), clock);
    const QString source = dir.filePath("Bill #12 (final).pdf");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    const QString stored = store.add(source, "Bill #12 (final).pdf");
    EXPECT_EQ(stored, "1700000000123-Bill__12__final_.pdf");
    EXPECT_EQ(store.directory(), dir.filePath("acme/attachments"));
    ASSERT_TRUE(store.fileFor(stored));
    EXPECT_EQ(*store.fileFor(stored), dir.filePath("acme/attachments/") + stored);
    EXPECT_TRUE(QFile::exists(*store.fileFor(stored)));
    EXPECT_THROW(store.add(dir.filePath("nothing-here"), "x.pdf"), std::runtime_error);

    store.remove(stored);
    EXPECT_FALSE(QFile::exists(dir.filePath("acme/attachments/") + stored));
    EXPECT_NO_THROW(store.remove(stored)); // already gone
    // A missing file still has its place in the folder: the caller says it is not on this computer.
    EXPECT_TRUE(store.fileFor("1-gone.pdf"));
}

TEST(AttachmentStore, StoredNamesThatCouldLeaveTheFolderCountAsMissing)
{
    QTemporaryDir dir;
    const testsupport::FakeClock clock;
    const AttachmentStore store(dir.filePath("acme/varnelo.sqlite"), clock);
    QDir().mkpath(dir.filePath("acme/attachments"));
    QFile outside(dir.filePath("acme/varnelo.sqlite"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The link's name is well formed, like "1-gone.pdf", which is accepted above; only its target
    // outside the folder makes it count as missing.
    ASSERT_TRUE(QFile::link(dir.filePath("acme/varnelo.sqlite"), dir.filePath("acme/attachments/1-link.pdf")));

    for (const QString name : {"../varnelo.sqlite", "a/b", "a\\b", "..", ".", "", "/etc/passwd", "1-link.pdf", "bill .pdf"}) {
        EXPECT_FALSE(store.fileFor(name)) << name.toStdString();
        // Removing a refused name must do nothing. The check after the loop would fail if a name
        // such as "../varnelo.sqlite" were followed.
        store.remove(name);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("acme/varnelo.sqlite")));
}

} // namespace

} // namespace attachment_store_test
