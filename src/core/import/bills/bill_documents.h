#pragma once

#include "core/import/bills/bill_tokens.h"

#include <QString>

#include <vector>

// The one table of the documents a bill may mention, and what a number or date label names by it: the bill itself
// (invoice, bill, memo), a credit or debit note, a proforma, a quotation, an order, a delivery note or challan, an
// e-way bill, a lorry or goods receipt, an acknowledgement, an invoice the bill cites ("Against Invoice", "Ref.
// Invoice", "Original Invoice"), a reference, an agreement (a contract, lease, licence, letter or work order), and
// dates of something else (a due date, a period, an arrival). The number, the date, the parties and the kind of
// the document are all read by it.
//
// A "No.", "Date", "Dated" or "Dt." belongs to the document named right before it ("Challan No.", "GR Dt."), else
// to the nearest document named before it on its row, in whatever cell or column (a value column's "Dt." to its
// label column's document); a label with none before it is bare. A date label inside a sentence is no label of
// its own: the date belongs to the document the sentence names, else to none.

namespace billread {

enum class Document
{
    none,
    bill,
    creditNote,
    debitNote,
    proforma,
    quotation,
    order,
    deliveryNote,
    ewayBill,
    lorryReceipt,
    transport,
    acknowledgement,
    citedInvoice,
    reference,
    agreement,
    otherDate, // a date of something else: due, period, arrival, supply…
};

// A document named in a row's text.
struct Mention
{
    Document document = Document::none;
    qsizetype cell = 0;
    qsizetype start = 0;
    qsizetype end = 0;
};

// The documents named in a row, in reading order. A word that names a document only with its label ("Delivery
// Date", "Transport No.", "PO No.") is one only there.
std::vector<Mention> documentsNamed(const Row &row);

// What a number or date label on a row names: its kind, where it stands (its document's words included) and the
// document it belongs to.
struct DocumentLabel
{
    enum class Kind
    {
        number, // "Invoice No.", "Challan No.", a bare "No." or "#", "Bill:" before a number
        date,   // "Invoice Date", "Dt.", "Dated", a bare "Date"
    };
    Kind kind = Kind::number;
    qsizetype cell = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    Document document = Document::none; // none: a bare label
    bool named = false;                 // its own words name the document ("Invoice Date", "GR Dt.")
    // A bare "Date": the bill's date only where the bill writes no other ("Dated" and "Dt." name the document's own
    // date wherever they stand alone).
    bool weak = false;
};

// Every number and date label of a row, in reading order, with the document each belongs to. A date label inside a
// sentence is left out unless the sentence names another document; a bare "No." counts only opening its cell.
std::vector<DocumentLabel> documentLabels(const Row &row, const std::vector<Mention> &mentions);

// Whether a document is another than the bill (and than `own`, the document the bill is).
bool isAnotherDocument(Document document, Document own);

// A text that is a document's title ("TAX INVOICE", "CREDIT NOTE", "Proforma Invoice", "Invoice cum Delivery
// Challan"): the document it names, none when it is no title.
Document documentOfTitle(const QString &text);

} // namespace billread
