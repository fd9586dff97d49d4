#pragma once

#include "services/export/statement_pdf.h"

// The executor forms of statement_pdf.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

StatementSeller readStatementSeller(sql::Executor &ex, const AppDatabase &db);
