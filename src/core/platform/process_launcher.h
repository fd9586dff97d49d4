#pragma once

#include <QString>
#include <QStringList>

// Starts a detached program from an argument list. Never goes through a shell.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

class QtProcessLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};
