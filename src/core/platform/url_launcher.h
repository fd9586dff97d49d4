#pragma once

#include <QUrl>

// Opens a web address in the system's default way (a browser, or the program registered for the link): the
// seam through which screens hand links to the outside world, so tests can record them.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // False when the system could not open the link.
    virtual bool openUrl(const QUrl &url) = 0;
};
