/*
 * Writes the export and looks up the business name within a single database job, so the path, the
 * summary and the name come back together in one future.
 */
#include "services/export/tally_export_file.h"

#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/reports/tally_export_queries_worker.h"

#include <QIODevice>

QString tallyExportExtension(TallyFormat format)
{
    return format == TallyFormat::json ? QStringLiteral("json") : QStringLiteral("xml");
}

QString tallyExportMimeType(TallyFormat format)
{
    return format == TallyFormat::json ? QStringLiteral("application/json") : QStringLiteral("text/xml");
}

QFuture<SavedTallyExport> saveTallyExport(AppDatabase &db, const ExportService &service, const QDateTime &start,
                                          const QDateTime &end, TallyFormat format)
{
    // The service, the dates and the format are copied into the job, but `db` is held by reference
    // and must outlive it.
    return db.run([&db, service, start, end, format](sql::Executor &ex) {
        SavedTallyExport saved;
        saved.path = service.saveStreamed(
            [&](QIODevice &out) { saved.summary = writeTallyExport(ex, db, start, end, format, out); },
            kTallyExportBaseName, tallyExportExtension(format));
        saved.businessName = exportBusinessName(readSettingsMap(ex, db));
        return saved;
    });
}
