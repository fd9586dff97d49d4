#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// Marks a company folder as open in this process for as long as the object lives. Each process holds its
// own lock file in the folder, so several windows may open one company; a lock left by a process that
// died does not count. Deleting a company asks isOpenAnywhere first, because only some platforms refuse
// to delete an open database file.
class CompanyLock
{
public:
    explicit CompanyLock(const QString &companyFolder);
    ~CompanyLock();
    CompanyLock(const CompanyLock &) = delete;
    CompanyLock &operator=(const CompanyLock &) = delete;

    bool isHeld() const;

    // True while any live process (this one included) holds a lock in the folder.
    static bool isOpenAnywhere(const QString &companyFolder);
    // True while a live process other than this one holds a lock in the folder.
    static bool isOpenElsewhere(const QString &companyFolder);
    // When the live process other than this one that has had the folder open longest opened it (its lock
    // file's time), or none when no other process has it open.
    static std::optional<QDateTime> openedElsewhereSince(const QString &companyFolder);

private:
    std::unique_ptr<QLockFile> m_lock;
};
