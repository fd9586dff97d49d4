#include "core/platform/company_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

const QString _prefix = QStringLiteral(".open-");
const QString _suffix = QStringLiteral(".lock");

QString _ownName() { return _prefix + QString::number(QCoreApplication::applicationPid()) + _suffix; }

// The lock files of live processes in the folder; a stale one is removed on the way.
QStringList _liveLocks(const QString &companyFolder, bool countOwn, bool firstOnly)
{
    const QDir dir(companyFolder);
    const QStringList names = dir.entryList({_prefix + QLatin1Char('*') + _suffix}, QDir::Files | QDir::Hidden);
    QStringList live;
    for (const QString &name : names) {
        if (!countOwn && name == _ownName())
            continue;
        QLockFile probe(dir.filePath(name));
        probe.setStaleLockTime(0);
        // Taking the lock succeeds only when its owner has gone.
        if (probe.tryLock(0)) {
            probe.unlock();
            continue;
        }
        live.append(dir.filePath(name));
        if (firstOnly)
            break;
    }
    return live;
}

bool _isLocked(const QString &companyFolder, bool countOwn)
{
    return !_liveLocks(companyFolder, countOwn, true).isEmpty();
}

} // namespace

CompanyLock::CompanyLock(const QString &companyFolder)
{
    QDir().mkpath(companyFolder);
    m_lock = std::make_unique<QLockFile>(QDir(companyFolder).filePath(_ownName()));
    // A held lock is never stale by age: only the death of its process releases it.
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
}

CompanyLock::~CompanyLock() = default;

bool CompanyLock::isHeld() const { return m_lock && m_lock->isLocked(); }

bool CompanyLock::isOpenAnywhere(const QString &companyFolder) { return _isLocked(companyFolder, true); }

bool CompanyLock::isOpenElsewhere(const QString &companyFolder) { return _isLocked(companyFolder, false); }

std::optional<QDateTime> CompanyLock::openedElsewhereSince(const QString &companyFolder)
{
    std::optional<QDateTime> earliest;
    for (const QString &lock : _liveLocks(companyFolder, false, false)) {
        // A lock file is written once, when its process opens the company.
        const QDateTime written = QFileInfo(lock).lastModified();
        if (written.isValid() && (!earliest || written < *earliest))
            earliest = written;
    }
    return earliest;
}
