#pragma once

#include "core/import/gst/gst_return_parser.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class AppDatabase;

// Bringing the B2B invoices of a GST return into the book: each invoice becomes a sale (GSTR-1) or purchase
// (GSTR-2A) voucher without item lines, its party found by GSTIN or created. Rows of one invoice (split by tax
// rate) are merged first; an invoice already in the book (same party, same document or supplier's invoice
// number) is skipped, so a second import of the same file adds nothing.

struct GstImportSummary
{
    int posted = 0;
    int duplicates = 0;
    int failed = 0;
    QStringList failures; // "{invoice no} ({party name}): {error}", in row order
    bool operator==(const GstImportSummary &) const = default;
};

// The text SQLite's trim() and lower() make of a value: spaces (only) cut at both ends, A-Z lowered (only).
QString _sqliteTrimLower(const QString &text);

[[nodiscard]] QFuture<GstImportSummary> importGstReturnRows(AppDatabase &db, const QList<gstimport::GstInvoiceRow> &rows,
                                                            std::optional<int64_t> createdBy,
                                                            gstimport::GstReturnKind kind);
