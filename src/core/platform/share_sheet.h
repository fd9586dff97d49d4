#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Hands a document, a text or stored files to the user to pass on, so tests can record it. The desktop has no
// share sheet: a document is saved where the user chooses (the suggested name filled in) and its folder shown;
// a text is copied to the clipboard; stored files are opened with the program the computer associates with them.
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
    // Opens each stored file with the program the computer associates with it. Returns false when the system
    // could not take the files.
    virtual bool shareFiles(const QStringList &paths, const QString &subject);
};
