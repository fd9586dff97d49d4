#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real consumers of exported files (unzip, python3 with openpyxl) from the export tests.
struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` under a UTF-8 locale and waits up to two minutes.
ToolRun runTool(const QString &program, const QStringList &arguments);

// The first python3 that can import openpyxl (the PATH's, else the system's), or an empty text.
QString pythonWithOpenpyxl();
// unzip from the PATH, or an empty text.
QString unzipProgram();
