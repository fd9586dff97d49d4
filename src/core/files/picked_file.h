#pragma once

#include <QString>

#include <optional>

// A file the user chose by pasting its path. The caller reads the file itself; nothing here checks its kind.
struct PickedFile {
    QString path;
    QString name;
    QString mimeType; // always empty for a file chosen by path
    qint64 size = 0;

    QString extension() const;
    bool isPdf() const;
    bool isCsv() const;
    bool isLegacyXls() const;
    bool isImage() const;
    QString sizeText() const;

    bool operator==(const PickedFile &) const = default;
};

// Trims the text and drops every double quotation mark (paths copied with quotes around them), so a
// pasted path can be used as it is.
QString cleanPastedPath(const QString &text);
// The file at a pasted path, or none when no file (a folder does not count) is there.
std::optional<PickedFile> pickFileAtPath(const QString &text);
// The folder at a pasted path, or none.
std::optional<QString> folderAtPath(const QString &text);
// Copies `file` into `folder` under its own name, replacing a file of that name. Returns the copy's path,
// or the error text.
struct CopyResult {
    std::optional<QString> copy;
    QString error;
};
CopyResult copyIntoFolder(const QString &file, const QString &folder);
