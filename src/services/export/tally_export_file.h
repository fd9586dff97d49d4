#pragma once

#include "data/database/reports/tally_export_queries.h"
#include "services/export/export_service.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

class AppDatabase;

// A Tally export saved among the exports.
struct SavedTallyExport
{
    QString path;
    TallyExportSummary summary;
    // The business name for the share sheet, read with the journal (exportBusinessName).
    QString businessName;
};

// The base name, extension and MIME type of each form.
inline const QString kTallyExportBaseName = QStringLiteral("Tally-export");
QString tallyExportExtension(TallyFormat format);
QString tallyExportMimeType(TallyFormat format);

// Streams the export of [start, end) into a new file of the exports folder ("Tally-export-<stamp>.xml" or
// ".json") on the database's worker, reading the journal as it writes. Nothing is shared yet: the caller hands
// the file on (ExportService::shareStored) on the window's thread.
[[nodiscard]] QFuture<SavedTallyExport> saveTallyExport(AppDatabase &db, const ExportService &service,
                                                        const QDateTime &start, const QDateTime &end,
                                                        TallyFormat format);
