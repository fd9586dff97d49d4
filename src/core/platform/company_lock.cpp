#include "core/platform/company_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>

namespace {

const QString _prefix = QStringLiteral(".open-");
const QString _suffix = QStringLiteral(".lock");

} // namespace

CompanyLock::CompanyLock(const QString &companyFolder)
{
    QDir().mkpath(companyFolder);
    const QString name = _prefix + QString::number(QCoreApplication::applicationPid()) + _suffix;
    m_lock = std::make_unique<QLockFile>(QDir(companyFolder).filePath(name));
    // A held lock is never stale by age: only the death of its process releases it.
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
}

CompanyLock::~CompanyLock() = default;

bool CompanyLock::isHeld() const { return m_lock && m_lock->isLocked(); }

bool CompanyLock::isOpenAnywhere(const QString &companyFolder)
{
    const QDir dir(companyFolder);
    const QStringList names = dir.entryList({_prefix + QLatin1Char('*') + _suffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QLockFile probe(dir.filePath(name));
        probe.setStaleLockTime(0);
        // Taking the lock succeeds only when its owner has gone (the stale file is removed on the way).
        if (!probe.tryLock(0))
            return true;
        probe.unlock();
    }
    return false;
}
