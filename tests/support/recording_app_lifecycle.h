#pragma once

#include "core/platform/app_lifecycle.h"

#include <QList>

namespace testsupport {

// Records the exit codes it is asked to end the program with; the program goes on.
class RecordingAppLifecycle : public AppLifecycle
{
public:
    void exit(int code) override { codes.append(code); }
    QList<int> codes;
};

} // namespace testsupport
