#pragma once

#include "core/import/bills/supplier_bill_parser.h"
#include "core/import/gst/gst_return_parser.h"
#include "core/import/statements/bank_statement_parser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The one list of import readers: for each kind of import (a bank statement, a GST return workbook, a supplier's
// bill), the readers of the formats it takes, in the order they are tried. A reader says from a file's bytes and
// name whether the file is of its format, and reads it into what the import's screen shows: the result, or the
// sentence that says why there is none. Readers are plain functions of the file; a failure they cannot word (a
// damaged part of a workbook) passes as an exception, for the shared error text, and ImportCancelled ends a read
// abandoned under an ImportCancelScope. docs/adding.md says how to add a format.

// An imported file as its readers see it: its bytes and its name as the user chose it.
struct ImportFile
{
    QByteArray bytes;
    QString name;

    // The text after the name's last dot (a dot that does not begin the name), lower-cased; empty without one.
    QString extension() const;
};

// A reader of one format. `Context` is what the reading knows besides the file (a bill's reader is told the
// company's own GSTIN); a statement or a GST return has none.
template <class Read, class... Context> struct ImportReader
{
    const char *format; // the format, in words
    bool (*takes)(const ImportFile &file);
    Read (*read)(const ImportFile &file, const Context &...context);
    // Whether `takes` judges the name alone, so that the file need not be read before it answers.
    bool byName = false;
};

template <class Read, class... Context> using ImportReaders = std::span<const ImportReader<Read, Context...>>;

// What reading a bank statement gave: the sentence that says why nothing can be imported; or the rows of a
// table (every sheet that is not empty, in workbook order) with the layout detected from them and the lines
// read with it (none when the layout is not usable); or a PDF's best reading.
struct StatementRead
{
    std::optional<QString> error;
    // What of the file could not be read, said with the lines that could: a PDF cut short or damaged, a
    // delimited file whose last row the end of the file cuts off, or which ends without a line end in a row whose
    // figures do not follow the balance before it (that row left out of `rows`).
    std::optional<QString> notice;
    QList<QStringList> rows;
    std::optional<BankColumnMap> detected;
    std::optional<StatementParseResult> parsed;
    bool fromPdf = false;
};

// What reading a GST return workbook gave: its invoices (at least one row), or the sentence that says why there
// are none.
struct GstReturnRead
{
    std::optional<QString> error;
    std::optional<gstimport::GstParseResult> result;
};

// What reading a bill file gave: the bill, and the sentence that says why nothing could be read (none when
// the file was read).
struct BillRead
{
    CapturedBill bill{};
    std::optional<QString> notice{};
};
// Bill files above this size are not read (they are still attached).
inline constexpr qint64 kMaxBillFileBytes = qint64(64) * 1024 * 1024;

// PDF statements; old .xls workbooks, refused; tables (XLSX, XLSM, CSV, TSV and other delimited text).
ImportReaders<StatementRead> statementReaders();
// .xls and .csv/.txt/.tsv names, refused by name; workbooks (anything else goes to the table reader).
ImportReaders<GstReturnRead> gstReturnReaders();
// .xls names, refused by name; empty files and pictures, each with its notice; PDF bills through their text
// layer; plain text; tables.
ImportReaders<BillRead, BillReadContext> billReaders();

// The reading of the first reader that takes the file; the last reader of each list takes any file.
template <class Read, class... Context>
Read readImport(ImportReaders<Read, Context...> readers, const ImportFile &file, const Context &...context)
{
    for (const ImportReader<Read, Context...> &reader : readers) {
        if (reader.takes(file))
            return reader.read(file, context...);
    }
    return readers.back().read(file, context...);
}

// The reading of the first reader that judges by name alone and takes a file of this name; none when the file
// has to be read first.
template <class Read, class... Context>
std::optional<Read> readImportByName(ImportReaders<Read, Context...> readers, const QString &name,
                                     const Context &...context)
{
    const ImportFile named{QByteArray(), name};
    for (const ImportReader<Read, Context...> &reader : readers) {
        if (reader.byName && reader.takes(named))
            return reader.read(named, context...);
    }
    return std::nullopt;
}

StatementRead readStatement(const ImportFile &file);
GstReturnRead readGstReturn(const ImportFile &file);
// Never raises but for ImportCancelled: a file it cannot read gives the empty bill and a notice that says what
// the file is (empty, a picture, a locked, cut or damaged PDF, not a PDF, a scan) and that it is still attached.
// A PDF read in part says so among the bill's problems.
BillRead readBill(const ImportFile &file, const BillReadContext &context = {});
