#pragma once

#include "data/database/vouchers/document_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

// The executor forms of document_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Stores a new document with its lines in one transaction and returns its id; the number and document
// number are written as given. Throws std::invalid_argument "A <type> needs at least one line", writing
// nothing, when there is no line.
int64_t createDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QString &type, int64_t number,
                              const std::optional<QString> &docNo, const DocumentHeader &header,
                              const std::vector<DocumentLine> &lines,
                              std::optional<int64_t> createdBy = std::nullopt,
                              std::optional<int64_t> sourceVoucherId = std::nullopt);

NumberedDocument createNumberedDocument(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                        const InvoiceNumbering &numbering, const DocumentHeader &header,
                                        const std::vector<DocumentLine> &lines,
                                        std::optional<int64_t> createdBy = std::nullopt,
                                        std::optional<int64_t> sourceVoucherId = std::nullopt);

// Rewrites a document's party, date, figures and notes (absent notes clear them) and replaces its lines, in
// one transaction; type, number, document number, status, creator, source and creation time stay. Throws
// std::invalid_argument "Need at least one line" for no line, and refuses (writing nothing) an id that is
// no longer there or names a voucher that is not one of the five document types.
void updateDocumentVoucher(sql::Executor &ex, const AppDatabase &db, int64_t id, const DocumentHeader &header,
                           const std::vector<DocumentLine> &lines);

// Marks a document cancelled at `at` with the reason exactly as given (none stays none, "" stays ""). A
// document cancelled before is cancelled again with the new time and reason. Returns false, writing nothing,
// when the id names no document of the five types.
bool cancelDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QDateTime &at, int64_t id,
                           const std::optional<QString> &reason);

std::vector<LinkedVoucher> voucherLinkedFrom(sql::Executor &ex, const AppDatabase &db, int64_t id);

ChildTypes activeChildTypes(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &ids);

std::vector<LineWithItem> documentLinesWithItems(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

std::optional<DocumentForEdit> documentForEdit(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

OrderProgress orderProgress(sql::Executor &ex, const AppDatabase &db, int64_t orderId, const QString &childType);

// The documents of `type` whose party exists, newest date first and the higher id first on one date,
// cancelled ones included; `limit` keeps the first so many (all when none). The children of the rows read
// are fetched with one grouped query.
std::vector<DocumentListRow> documentList(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                          std::optional<int> limit = std::nullopt);

// The statements, for the benchmark.
namespace documentsql {
extern const char *const kDocumentList;
extern const char *const kActiveChildTypes;
} // namespace documentsql
