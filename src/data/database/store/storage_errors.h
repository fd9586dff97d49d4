#pragma once

// What storage throws that a screen words for its user: a statement's failure (`sql::SqlError`), a busy
// database (`sql::DatabaseBusy`), a file from a newer program (`sql::NewerFileVersion`), a total past what the
// books' totals hold (`sql::TotalTooLarge`), a write this connection may not make (`sql::WriteRefused`) and a
// change set that broke its table's rules (`sql::InvalidDataError` with its `sql::ValidationFailure`s).

#include "data/sql/connection.h"
#include "data/sql/database_busy.h"
#include "data/sql/refused_writes.h"
#include "data/sql/sql_value.h"
