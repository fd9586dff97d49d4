#pragma once

#include "core/platform/process_launcher.h"

#include <QList>

namespace testsupport {

// Records the programs it is asked to start instead of starting them.
class RecordingLauncher : public ProcessLauncher
{
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launches.append({program, arguments});
        return true;
    }
    QList<Launch> launches;
};

} // namespace testsupport
