/*
 * Opens every path even after one fails, as the call stands before `&& ok`; an empty list answers
 * false.
 */
#include "core/platform/share_sheet.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopShareSheet::shareFiles(const QStringList &paths, const QString &)
{
    bool ok = !paths.isEmpty();
    for (const QString &path : paths)
        ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && ok;
    return ok;
}
