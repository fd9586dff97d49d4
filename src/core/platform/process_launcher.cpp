/*
 * Reports whether the program started, without waiting for it to end.
 */
#include "core/platform/process_launcher.h"

#include <QProcess>

bool QtProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
