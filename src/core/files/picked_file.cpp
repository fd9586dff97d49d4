/*
 * Turns a pasted path into a description of a file or a folder, and copies a file into a folder.
 * The kind of a file is judged from its name, or for images also from its MIME type; the contents
 * are not read for it. Failures come back as an empty optional or an error text.
 */
#include "core/files/picked_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

QString PickedFile::extension() const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a name without a dot (-1) and one whose only dot comes first (0), so ".pdf" has
    // no extension. "a.tar.GZ" gives "gz".
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1).toLower();
}

bool PickedFile::isPdf() const { return extension() == QLatin1String("pdf"); }

bool PickedFile::isCsv() const
{
    const QString ext = extension();
    return ext == QLatin1String("csv") || ext == QLatin1String("txt") || ext == QLatin1String("tsv");
}

bool PickedFile::isLegacyXls() const { return extension() == QLatin1String("xls"); }

bool PickedFile::isImage() const
{
    const QString ext = extension();
    return ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
           ext == QLatin1String("webp") || mimeType.startsWith(QLatin1String("image/"));
}

QString PickedFile::sizeText() const
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" B");
    if (size >= 1048576)
        return QString::number(double(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    // Rounds to the nearest whole KB with halves going up: 1536 bytes are 1.5 KB and show as "2
    // KB".
    return QString::number(std::floor(double(size) / 1024.0 + 0.5), 'f', 0) + QStringLiteral(" KB");
}

QString cleanPastedPath(const QString &text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char('"'));
    return cleaned;
}

std::optional<PickedFile> pickFileAtPath(const QString &text)
{
    const QString path = cleanPastedPath(text);
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return PickedFile{path, info.fileName(), QString(), info.size()};
}

std::optional<QString> folderAtPath(const QString &text)
{
    const QString path = cleanPastedPath(text);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

CopyResult copyIntoFolder(const QString &file, const QString &folder)
{
    const QString name = QFileInfo(file).fileName();
    const QString target = QDir(folder).filePath(name);
    // A file that already lies in the folder counts as copied, and nothing on disk is touched. The
    // absolute paths are compared as text, without following links.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
        return {target, QString()};
    QFile source(file);
    if (!source.exists())
        return {std::nullopt, QStringLiteral("the file %1 no longer exists").arg(file)};
    // Copy beside the target first so a failed copy never costs the file already there.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left by an interrupted copy would make
    // this one fail.
    QFile::remove(partial);
    if (!source.copy(partial))
        return {std::nullopt, source.errorString()};
    // QFile::rename does not replace an existing file either, so the old one has to go first, once
    // the new copy is complete.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return {std::nullopt, QStringLiteral("could not write %1").arg(target)};
    }
    return {target, QString()};
}
