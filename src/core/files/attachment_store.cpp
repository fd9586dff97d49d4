/*
 * Copies files into a folder beside the database and finds or deletes them again by the stored
 * name handed back at the copy. Lookup and deletion share one check of the name and the real path,
 * which remove and discard get through fileFor. The object holds just the folder path and the
 * clock; the rest of the state is on disk. A marked save runs addMarked, then settle after a
 * commit or discard otherwise, and marksOlderThan lists marks that neither call cleared.
 */
#include "core/files/attachment_store.h"

#include "core/company/company_info.h"
#include "core/platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

const QString kMarks = QStringLiteral(".saving");

bool isSafeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
           u == '-';
}

} // namespace

AttachmentStore::AttachmentStore(const CompanyInfo &company, const Clock &clock)
    : AttachmentStore(company.dbPath, clock)
{
}

// The clock is kept by pointer and not owned, so it must outlive the store.
AttachmentStore::AttachmentStore(const QString &databasePath, const Clock &clock)
    : m_folder(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("attachments"))), m_clock(&clock)
{
}

QString AttachmentStore::safeName(const QString &fileName)
{
    QString out;
    out.reserve(fileName.size());
    for (const QChar c : fileName)
        out += isSafeChar(c) ? c : QChar(u'_');
    if (out.isEmpty())
        return QStringLiteral("file");
    // The cut cannot split a character, since what is left by now is plain ASCII. A character
    // outside the basic plane has become two underscores, one for each half.
    return out.left(80);
}

bool AttachmentStore::isSafeStoredName(const QString &storedName)
{
    // Never "." or "..", nor a hidden name such as the marks' folder.
    if (storedName.isEmpty() || storedName.startsWith(u'.'))
        return false;
    for (const QChar c : storedName)
        if (!isSafeChar(c))
            return false;
    return true;
}

QString AttachmentStore::directory() const
{
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error("Could not create the folder " + m_folder.toStdString());
    return m_folder;
}

QString AttachmentStore::add(const QString &sourcePath, const QString &fileName) const
{
    const QString folder = directory();
    const QString stored = QString::number(m_clock->now().toMSecsSinceEpoch()) + u'-' + safeName(fileName);
    const QString target = QDir(folder).filePath(stored);
    // Two files of the same name added in the same millisecond get the same stored name; the
    // second is refused and the first copy stays as it was.
    if (QFileInfo::exists(target) || !QFile::copy(sourcePath, target))
        throw std::runtime_error("Could not copy " + sourcePath.toStdString() + " into " + folder.toStdString());
    return stored;
}

std::optional<QString> AttachmentStore::fileFor(const QString &storedName) const
{
    if (!isSafeStoredName(storedName))
        return std::nullopt;
    const QString folder = directory();
    const QString path = QDir(folder).filePath(storedName);
    // A link inside the folder must not lead out of it.
    const QFileInfo info(path);
    // A link whose target is gone does not count as existing, so links are asked about separately.
    // Its canonical path is empty and the name is turned down below.
    if (info.exists() || info.isSymLink()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || QFileInfo(canonical).absolutePath() != canonicalFolder)
            return std::nullopt;
    }
    return path;
}

void AttachmentStore::remove(const QString &storedName) const
{
    const std::optional<QString> path = fileFor(storedName);
    if (!path)
        return;
    QFile file(*path);
    if (file.exists() && !file.remove())
        throw std::runtime_error("Could not delete " + path->toStdString());
}

// Builds the path only: it neither checks the name nor creates the folder, so callers pass a name
// they have checked or made with safeName.
QString AttachmentStore::markFor(const QString &storedName) const
{
    return QDir(m_folder).filePath(kMarks + u'/' + storedName);
}

QString AttachmentStore::addMarked(const QString &sourcePath, const QString &fileName) const
{
    const QString folder = directory();
    const QString stored = QString::number(m_clock->now().toMSecsSinceEpoch()) + u'-' + safeName(fileName);
    const QString mark = markFor(stored);
    QFile markFile(mark);
    // The mark comes before the copy, so a program killed in between leaves a mark without a copy,
    // which discard can clear, and not a copy that no mark points to.
    if (!QDir(folder).mkpath(kMarks) || !markFile.open(QIODevice::WriteOnly))
        throw std::runtime_error("Could not mark a copy in " + folder.toStdString());
    markFile.close();
    const QString target = QDir(folder).filePath(stored);
    if (QFileInfo::exists(target) || !QFile::copy(sourcePath, target)) {
        QFile::remove(mark);
        throw std::runtime_error("Could not copy " + sourcePath.toStdString() + " into " + folder.toStdString());
    }
    return stored;
}

void AttachmentStore::settle(const QString &storedName) const
{
    if (!isSafeStoredName(storedName))
        return;
    QFile mark(markFor(storedName));
    if (mark.exists() && !mark.remove())
        throw std::runtime_error("Could not delete " + mark.fileName().toStdString());
}

void AttachmentStore::discard(const QString &storedName) const
{
    // The copy goes first: when its deletion throws, the mark is still there and marksOlderThan
    // can report the name again.
    remove(storedName);
    settle(storedName);
}

QStringList AttachmentStore::marksOlderThan(std::chrono::milliseconds age) const
{
    // With the clock at 10000 and an age of 3000 the limit is 7000, so "6500-a.pdf" is listed and
    // "7500-b.pdf" is not.
    const qint64 before = m_clock->now().toMSecsSinceEpoch() - qint64(age.count());
    QStringList out;
    const QDir marks(QDir(m_folder).filePath(kMarks));
    if (!marks.exists())
        return out;
    for (const QString &name : marks.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!isSafeStoredName(name))
            continue;
        bool ok = false;
        const qint64 at = name.section(u'-', 0, 0).toLongLong(&ok);
        if (ok && at <= before)
            out << name;
    }
    return out;
}
