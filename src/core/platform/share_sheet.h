#pragma once

#include <QByteArray>
#include <QString>

// Hands a document or a text to the user to pass on. The desktop has no share sheet: a file is saved where
// the user chooses (the suggested name filled in) and its folder shown; a text is copied to the clipboard.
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
};
