#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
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
    // Whether a stored name is a bare name of safe characters that does not begin with "." (so never "." nor
    // "..", nor the marks' folder below).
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

    // A copy made for a save that has not committed yet carries a mark: an empty file of the same name in the
    // folder's ".saving" folder, made before the copy and cleared once the save has committed (settle) or the
    // copy has been taken back (discard). A mark that outlives its save (the program was killed between the
    // copy and the commit) names a copy that may belong to nothing.
    //
    // add, marked. Throws std::runtime_error when the mark or the copy cannot be made (nothing is left behind).
    QString addMarked(const QString &sourcePath, const QString &fileName) const;
    // The save committed: the mark is cleared and the copy stays.
    void settle(const QString &storedName) const;
    // The save did not commit: the copy is deleted, then its mark.
    void discard(const QString &storedName) const;
    // The stored names of marks made at least `age` ago by the time in their names (newer ones belong to a save
    // that may still be running, in this window or another). A mark whose name carries no time is left alone.
    QStringList marksOlderThan(std::chrono::milliseconds age) const;

private:
    QString markFor(const QString &storedName) const;

    QString m_folder;
    const Clock *m_clock;
};
