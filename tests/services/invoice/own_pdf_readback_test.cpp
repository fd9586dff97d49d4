#include "core/import/pdf/pdf_text.h"
#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"
#include "services/ledger/ledger_pdf.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace own_pdf_readback_test {

using testsupport::InvoiceBooks;
using testsupport::PdfProbe;

namespace {

// A text's words in composed form, in their order.
QStringList _words(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.normalized(QString::NormalizationForm_C).split(blanks, Qt::SkipEmptyParts);
}

// The words of the program's own reading and of poppler's, each in the order it reads them, then compared as
// sorted lists: the layouts put some cells side by side that the two readers order differently within a row.
void _expectSameWords(const QByteArray &pdf, const QStringList &mustHave)
{
    const PdfTextRead read = readPdfText(pdf);
    EXPECT_EQ(read.state, PdfFileState::whole);
    
    QStringList ours = _words(read.byPosition);
    QStringList poppler = _words(PdfProbe(pdf).text());
    for (const QString &word : mustHave)
        EXPECT_TRUE(ours.contains(word.normalized(QString::NormalizationForm_C))) << word.toStdString();
    std::sort(ours.begin(), ours.end());
    std::sort(poppler.begin(), poppler.end());
    EXPECT_EQ(ours, poppler);
    EXPECT_EQ(_words(read.plain).size(), ours.size());
}

} // namespace

// An invoice in each layout and a ledger, written by the program's own PDF writer (two-byte codes of embedded
// subsets, ActualText spans around Indian words, the rupee sign in a description), read back: every word as
// poppler reads it.
TEST(OwnPdfReadBack, EveryWordOfTheProgramsOwnDocumentsReadsBack)
{
    InvoiceBooks books;
    books.setting("business_name", QStringLiteral("शर्मा & Sons"));
    books.setting("address", QStringLiteral("12 MG Road, Bengaluru"));
    PartiesChanges p;
    p.stateCode = QStringLiteral("29");
    p.gstin = QStringLiteral("29PQRST6789K1ZS");
    p.address = QStringLiteral("कालबादेवी रोड, Mumbai");
    const int64_t party = books.party(QStringLiteral("कृष्ण Traders"), p);
    VouchersChanges v;
    v.partyId = party;
    v.subtotal = 1280.0;
    v.taxAmount = 64.0;
    v.total = 1344.0;
    const int64_t sale = books.voucher(QStringLiteral("sale"), v);
    ItemsChanges item;
    item.hsnCode = QStringLiteral("1006");
    books.line(sale, {.itemId = books.item(QStringLiteral("Basmati rice बासमती"), item),
                      .qty = 2,
                      .rate = 640,
                      .gstRate = 5,
                      .taxable = 1280,
                      .cgst = 32,
                      .sgst = 32,
                      .description = QStringLiteral("MRP ₹700 per bag")});
    const QStringList mustHave{QStringLiteral("शर्मा"),
                               QStringLiteral("Sons"),
                               QStringLiteral("कृष्ण"),
                               QStringLiteral("Traders"),
                               QStringLiteral("बासमती"),
                               QStringLiteral("कालबादेवी"),
                               QStringLiteral("29PQRST6789K1ZS"),
                               QStringLiteral("₹700")};
    for (const QString &layout : {QStringLiteral("classic"), QStringLiteral("modern"), QStringLiteral("compact"),
                                  QStringLiteral("size_matrix")}) {
        SCOPED_TRACE(layout.toStdString());
        const QByteArray pdf = books.pdf(sale, layout);
        _expectSameWords(pdf, mustHave);
    }

    AccountLedger ledger;
    ledger.type = AccountType::asset;
    double balance = 0;
    for (const QString &particulars : {QStringLiteral("Sale to कृष्ण Traders"), QStringLiteral("Cash received")}) {
        LedgerRow r;
        r.date = QDateTime(QDate(2024, 5, 5), QTime(11, 0));
        r.particulars = particulars;
        r.reference = QStringLiteral("Sale #7");
        r.debit = 1344;
        balance += r.debit;
        r.balance = balance;
        ledger.rows.push_back(r);
    }
    ledger.closingBalance = balance;
    LedgerLetterhead letterhead;
    letterhead.businessName = QStringLiteral("शर्मा & Sons");
    letterhead.address = QStringLiteral("12 MG Road, Bengaluru");
    SCOPED_TRACE("ledger");
    const QByteArray ledgerPdf =
        renderLedgerPdf(letterhead, ledger, QStringLiteral("कृष्ण Traders"), QStringLiteral("Mumbai"), {},
                        QDateTime(QDate(2024, 4, 1), QTime(0, 0)), QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    _expectSameWords(ledgerPdf, {QStringLiteral("शर्मा"), QStringLiteral("कृष्ण"), QStringLiteral("Cash")});
}

} // namespace own_pdf_readback_test
