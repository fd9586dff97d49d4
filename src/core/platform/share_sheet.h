#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Hands a document, stored files or a text to the user to pass on: the seam through which screens share, so
// tests can record it. The desktop has no share sheet: a document is saved where the user chooses (the
// suggested name filled in) and its folder shown, stored files open with the program the computer associates
// with them, and a text is copied to the clipboard.
class ShareSheet
{
public:
    struct Result
    {
        bool completed = false; // false when the user cancelled
        QString savedPath;      // the file written, for a shared file
    };

    virtual ~ShareSheet() = default;
    // Offers `bytes` as a file named `fileName` (a PDF, a workbook). Throws std::runtime_error with a readable
    // message when the file cannot be written.
    virtual Result shareFile(const QByteArray &bytes, const QString &fileName) = 0;
    virtual Result shareText(const QString &text) = 0;
    // Hands files already on disk to the system; false when it could not take them.
    virtual bool shareFiles(const QStringList &paths, const QString &subject) = 0;
    // Hands on one file already stored (an export), with its MIME type, a subject and a text. Throws
    // std::runtime_error with a readable message when the system cannot take it. The desktop shows the file
    // in its folder.
    virtual void shareStoredFile(const QString &path, [[maybe_unused]] const QString &mimeType,
                                 const QString &subject, [[maybe_unused]] const QString &text)
    {
        if (!shareFiles({path}, subject))
            throw std::runtime_error("The file could not be handed on");
    }
    // Hands on one file already stored and says whether it went: `completed` is false when the user backed
    // out. Throws std::runtime_error with a readable message when the file cannot be read or written. By
    // default the file is offered like a document, under its own name.
    virtual Result handOverFile(const QString &path, [[maybe_unused]] const QString &mimeType,
                                [[maybe_unused]] const QString &subject, [[maybe_unused]] const QString &text)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("The file could not be read");
        return shareFile(file.readAll(), QFileInfo(path).fileName());
    }
};
