#pragma once

#include "core/platform/share_sheet.h"

#include <QList>

#include <functional>
#include <stdexcept>
#include <string>

namespace testsupport {

// Records the files and texts it is asked to share. A shared file "lands" at savedFolder + "/" + its name
// unless `cancel` is set; a set `failure` is thrown instead, as a disk that cannot take the file would.
class RecordingShareSheet : public ShareSheet
{
public:
    struct File {
        QByteArray bytes;
        QString fileName;
    };
    Result shareFile(const QByteArray &bytes, const QString &fileName) override
    {
        if (whileSharing)
            whileSharing();
        if (!failure.empty())
            throw std::runtime_error(failure);
        files.append({bytes, fileName});
        if (cancel)
            return {};
        return {true, savedFolder + QLatin1Char('/') + fileName};
    }
    Result shareText(const QString &text) override
    {
        texts.append(text);
        return {!cancel, {}};
    }
    bool shareFiles(const QStringList &paths, const QString &) override
    {
        sharedPaths += paths;
        return !cancel;
    }
    struct StoredFile {
        QString path;
        QString mimeType;
        QString subject;
        QString text;
    };
    void shareStoredFile(const QString &path, const QString &mimeType, const QString &subject,
                         const QString &text) override
    {
        if (!failure.empty())
            throw std::runtime_error(failure);
        storedFiles.append({path, mimeType, subject, text});
    }
    QList<File> files;
    std::function<void()> whileSharing; // runs as a file is handed over, before anything is recorded
    QList<StoredFile> storedFiles;
    QStringList texts;
    QStringList sharedPaths;
    bool cancel = false;
    QString savedFolder = QStringLiteral("/saved");
    std::string failure;
};

} // namespace testsupport
