#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <cstdlib>
#include <ctime>

namespace testsupport {

namespace {

// A memory file system smaller than this (a container's default /dev/shm is 64 MiB) is not used.
constexpr unsigned long long kMinimumFreeBytes = 512ull * 1024 * 1024;

bool usableFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isWritable())
        return false;
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return false;
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= kMinimumFreeBytes;
}

} // namespace

QString testTempRoot()
{
    const QString chosen = qEnvironmentVariable("VARNELO_TEST_TMPDIR");
    if (!chosen.isEmpty())
        return chosen;
    if (usableFolder(QStringLiteral("/dev/shm")))
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

void setUpTestEnvironment()
{
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString root = testTempRoot();
    QDir().mkpath(root);
    setenv("TMPDIR", QFile::encodeName(root).constData(), 1);
    // What the program keeps in the user's configuration folder (this computer's sign-in key) stays out of
    // the real one; test processes share this one as windows of one user do.
    const QString config = QDir(root).filePath(QStringLiteral("varnelo-test-config"));
    QDir().mkpath(config);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
}

} // namespace testsupport
