#include "core/files/attachment_store.h"

#include "core/company/company_info.h"
#include "core/platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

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
    return out.left(80);
}

bool AttachmentStore::isSafeStoredName(const QString &storedName)
{
    if (storedName.isEmpty() || storedName == QLatin1String(".") || storedName == QLatin1String(".."))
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
