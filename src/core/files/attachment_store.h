#pragma once

#include <QString>

#include <optional>

class Clock;
struct CompanyInfo;

// The company's copied files: the folder `attachments` beside the company's database file. A stored name is
// the time in milliseconds, "-" and the safe form of the file's own name. Names read back from the database
// are trusted only when they are a bare name of safe characters that stays inside the folder; any other name
// counts as a missing file and is never opened or removed.
class AttachmentStore
{
public:
    AttachmentStore(const CompanyInfo &company, const Clock &clock);
    AttachmentStore(const QString &databasePath, const Clock &clock);

    // Every character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_"; empty gives "file"; at most 80.
    static QString safeName(const QString &fileName);
    // Whether a stored name is a bare name of safe characters (not "." nor "..").
    static bool isSafeStoredName(const QString &storedName);

    // The folder, created with its parents when missing. Throws std::runtime_error when it cannot be made.
    QString directory() const;
    // Copies the file into the folder under a new stored name and returns that name. Throws std::runtime_error
    // when the copy fails.
    QString add(const QString &sourcePath, const QString &fileName) const;
    // The path of a stored file (which may not exist); none for a name that is not safe or leaves the folder.
    std::optional<QString> fileFor(const QString &storedName) const;
    // Deletes a stored file when it exists; a name that is not safe is left alone. Throws std::runtime_error
    // when an existing file cannot be deleted.
    void remove(const QString &storedName) const;

private:
    QString m_folder;
    const Clock *m_clock;
};
