#pragma once

#include <QString>

#include <memory>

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

private:
    std::unique_ptr<QLockFile> m_lock;
};
