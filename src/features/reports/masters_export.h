#pragma once

#include "data/database/reports/masters_queries.h"
#include "features/common/export_button.h"

class AppDatabase;

// The masters export of the reports screen's title row: every party with its balance, every item, the
// stock and the active units as one workbook of four sheets, gathered afresh on every press.
//     titleBar->addTrailing(makeMastersExportButton(db, setup, balances, titleBar));
ExportButton *makeMastersExportButton(AppDatabase &db, ExportButton::Setup setup, PartyBalancesQuery balances,
                                      QWidget *parent = nullptr);

// The workbook the button exports.
[[nodiscard]] QFuture<std::shared_ptr<Workbook>> buildMastersWorkbook(AppDatabase &db, PartyBalancesQuery balances);
