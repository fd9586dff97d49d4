#pragma once

#include "core/bank/records.h"
#include "core/files/picked_file.h"
#include "core/import/import_readers.h"

#include <optional>

// Reading a chosen file for an import: the file is read whole from its path, then the first reader of the
// import's list (core/import/import_readers.h) that takes it reads it. The screens run these away from the
// window and show what they return; a failure no sentence of the readers covers (a damaged workbook part)
// passes as an exception, for the shared error text.

// A bank statement; a file that cannot be opened gives the sentence "That file could not be opened: …".
StatementRead readStatementFile(const PickedFile &file);

// The column layout an earlier statement import stored, to lay out a file with the same header row; none when
// it stored none (a PDF's import) or its text cannot be read as a layout.
std::optional<BankColumnMap> storedLayout(const BankImport &earlier);

// A GST return file refused by its name alone (an old .xls, a .csv), without reading it; none when the file has
// to be read.
std::optional<GstReturnRead> refuseGstReturnByName(const PickedFile &file);
// A GST return workbook; a file that cannot be opened gives "Unexpected error reading that file: …".
GstReturnRead readGstReturnFile(const PickedFile &file);

// A bill file refused by its name alone (an old .xls), without reading it: the notice says why; none when the
// file has to be read.
std::optional<BillRead> refuseBillByName(const PickedFile &file);
// A supplier's bill; a file above kMaxBillFileBytes is not read, and one that cannot be opened gives the empty
// bill with a notice, as an unreadable bill does (the file is still attached). Never raises but for
// ImportCancelled.
BillRead readBillFile(const PickedFile &file, const BillReadContext &context = {});
