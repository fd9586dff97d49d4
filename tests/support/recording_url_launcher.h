#pragma once

#include "core/platform/url_launcher.h"

#include <QList>

namespace testsupport {

// Records the links it is asked to open instead of opening them; `opens` says whether they "open".
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return opens;
    }
    QList<QUrl> urls;
    bool opens = true;
};

} // namespace testsupport
