/*
 * Looks the path up on each call and does not create the folder.
 */
#include "core/platform/documents_folder.h"

#include <QDir>
#include <QStandardPaths>

QString documentsFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return path.isEmpty() ? QDir::homePath() : path;
}
