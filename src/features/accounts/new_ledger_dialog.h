#pragma once

#include "core/accounting/records.h"

#include <functional>

class CompanyContext;
class QWidget;

// "New ledger" ("newLedgerDialog"): the account form in a dialog over `over`; the account it saves is handed to
// `saved`, and the dialog closes.
void openNewLedgerDialog(CompanyContext &context, QWidget *over, std::function<void(const Account &)> saved);
