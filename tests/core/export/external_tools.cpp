/*
 * Runs outside programs for the export tests and finds the ones they need. runTool is the common
 * path: the search for Python uses it too, to try out each candidate.
 */
#include "core/export/external_tools.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale settings, so the output does not depend on the machine's
    // own locale.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun run;
    run.started = process.waitForStarted(30000);
    if (!run.started)
        return run;
    process.waitForFinished(120000);
    // After a crash the exit code has no meaning, so -1 stands in and cannot pass for success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString pythonWithOpenpyxl()
{
    // The search runs once per process; an empty result is kept as well.
    static const QString found = [] {
        // A python3 of a version manager may come first on the PATH without the system's modules.
        const QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                                     QStringLiteral("/usr/bin/python3")};
        for (const QString &python : candidates) {
            if (python.isEmpty() || !QFile::exists(python))
                continue;
            const ToolRun probe = runTool(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (probe.started && probe.exitCode == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

QString unzipProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("unzip"));
}
