/*
 * Gathers parties, items, balances, stock and units from the database and turns them into a
 * workbook on a pool thread, behind a button that repeats the whole job.
 */
#include "features/reports/masters_export.h"

#include "core/export/xlsx_writer.h"
#include "core/platform/future_steps.h"
#include "services/export/report_workbooks.h"

QFuture<std::shared_ptr<Workbook>> buildMastersWorkbook(AppDatabase &db, PartyBalancesQuery balances)
{
    return futures::nextOnPool(gatherMasters(db, std::move(balances)), [](const MastersData &data) {
        return std::make_shared<Workbook>(
            mastersWorkbook(data.items, data.parties, data.balances, data.stock, data.units));
    });
}

ExportButton *makeMastersExportButton(AppDatabase &db, ExportButton::Setup setup, PartyBalancesQuery balances,
                                      QWidget *parent)
{
    // The press handler keeps a reference to the database, which must outlive the button, and its
    // own query, copied for each press.
    auto *button = new ExportButton(
        std::move(setup), [&db, balances = std::move(balances)] { return buildMastersWorkbook(db, balances); },
        QStringLiteral("Masters"), QStringLiteral("Parties, items, stock and units"), QStringLiteral("Export masters"),
        parent);
    button->setObjectName(QStringLiteral("mastersExportButton"));
    return button;
}
