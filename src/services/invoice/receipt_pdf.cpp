/*
 * Prints one money voucher as a receipt in two stages joined by a plain value. The first gathers
 * the voucher, the names it points to, the letterhead and the logo into a ReceiptDocument; the
 * second lays that out and needs no executor, which is what lets it run on another thread. Wording
 * and number prefix depend on the voucher's type and are settled in the first stage, so the
 * drawing code only tests which fields are set.
 */
#include "services/invoice/receipt_pdf_worker.h"

#include "core/format/format.h"
#include "core/gst/amount_in_words.h"
#include "core/invoice/invoice_document.h"
#include "core/platform/future_steps.h"
#include "core/printing/flow_layout.h"
#include "core/settings/settings_readers.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "services/ledger/ledger_pdf_worker.h"


using namespace printing;

namespace {

constexpr double kMargin = 24;
const QColor kFooterGrey(0x61, 0x61, 0x61);
const QColor kSignatureGrey(0x9E, 0x9E, 0x9E);

struct Words
{
    const char *title;
    const char *partyLabel;
    const char *prefix;
};

Words _wordsFor(const QString &type)
{
    if (type == QLatin1String("payment_in"))
        return {"RECEIPT", "Received from", "RCPT-"};
    if (type == QLatin1String("income"))
        return {"RECEIPT", "Received from", "INC-"};
    if (type == QLatin1String("payment_out"))
        return {"PAYMENT VOUCHER", "Paid to", "PAY-"};
    // The fallback: a type not named above prints as an expense does, so a new kind of money-in
    // voucher needs its own branch or it would read "Paid to".
    return {"PAYMENT VOUCHER", "Paid to", "EXP-"};
}

TextStyle _style(double size, bool bold = false)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    return s;
}

BlockPtr _header(const ReceiptDocument &r)
{
    std::vector<BlockPtr> business{text(r.businessName, _style(15, true))};
    if (!r.address.isEmpty())
        business.push_back(text(r.address, _style(9)));
    if (!r.phone.isEmpty())
        business.push_back(text(QStringLiteral("Ph: ") + r.phone, _style(9)));
    if (!r.gstin.isEmpty())
        business.push_back(text(QStringLiteral("GSTIN: ") + r.gstin, _style(9, true)));
    TextStyle title = _style(12, true);
    title.letterSpacing = 1;
    const BlockPtr titleBlock = column({text(r.title, title, Align::right), text(r.number, _style(9, true), Align::right),
                                        text(dmy(r.date), _style(9), Align::right)});
    // The logo and its 10 pt gap go in together, so without a logo the business text starts at the
    // left margin.
    std::vector<RowItem> items;
    if (!r.logo.isNull()) {
        items.push_back(natural(image(r.logo, 40, 120)));
        items.push_back(fixed(gap(10), 10));
    }
    items.push_back(parts(column(std::move(business))));
    items.push_back(natural(titleBlock));
    return column({row(std::move(items)), gap(8), rule(1.2, 1.2)});
}

BlockPtr _line(const QString &label, const QString &value)
{
    BoxStyle padded;
    padded.padding = QMarginsF(0, 3, 0, 3);
    // The label column has the same fixed width of 120 in each row, so the values line up under
    // one another.
    return box(row({fixed(text(label, _style(9)), 120), parts(text(value, _style(9, true)))}), padded);
}

BlockPtr _footer()
{
    TextStyle note = _style(7.5);
    note.color = kFooterGrey;
    const BlockPtr signature = column({gap(24), rule(0.8, 0.8, kSignatureGrey), gap(3),
                                       text(QStringLiteral("Authorised signatory"), _style(9), Align::center)});
    return row({parts(text(QStringLiteral("This is a computer-generated receipt."), note)), fixed(signature, 130)},
               VAlign::bottom);
}

} // namespace

ReceiptDocument loadReceiptDocument(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                                    int64_t voucherId)
{
    const auto voucher = voucherById(ex, db, voucherId);
    if (!voucher)
        throw InvoiceDocumentMissingError("This voucher no longer exists.");
    // An id is followed only when the voucher has it. Finding no party or account is not an error:
    // the fields below fall back or stay unset.
    const auto party = voucher->partyId ? partyById(ex, db, *voucher->partyId) : std::nullopt;
    const auto account = voucher->accountId ? accountById(ex, db, *voucher->accountId) : std::nullopt;
    const auto through = voucher->paymentAccountId ? accountById(ex, db, *voucher->paymentAccountId) : std::nullopt;
    const Words words = _wordsFor(voucher->type);

    ReceiptDocument r;
    r.title = QString::fromLatin1(words.title);
    r.partyLabel = QString::fromLatin1(words.partyLabel);
    r.number = QString::fromLatin1(words.prefix) + QString::number(voucher->number);
    r.date = voucher->date;
    // With account "Rent" and no party, the first row reads "Rent" and no Account row follows.
    // With a party as well, the party takes the first row and "Rent" moves to the Account row,
    // which is why that field is set only when both exist.
    r.partyValue = party ? party->name : account ? account->name : QStringLiteral("Cash");
    r.total = voucher->total;
    if (through)
        r.through = through->name;
    if (account && party)
        r.account = account->name;
    if (voucher->notes && !voucher->notes->trimmed().isEmpty())
        r.towards = voucher->notes->trimmed();
    r.businessName = sellerName(settings);
    r.address = settings.value(QStringLiteral("address"));
    r.phone = settings.value(QStringLiteral("phone"));
    r.gstin = settings.value(QStringLiteral("gstin"));
    r.logo = loadLedgerLogo(ex, db);
    if (voucher->status == QLatin1String("cancelled"))
        r.cancelledMark = cancelledMarkText(voucher->cancelReason);
    return r;
}

QByteArray renderReceiptPdf(const ReceiptDocument &r)
{
    std::vector<BlockPtr> body{_header(r), gap(14), _line(r.partyLabel, r.partyValue),
                               _line(QStringLiteral("Amount"), rupeesText(r.total)),
                               _line(QStringLiteral("In words"), amountInWords(r.total))};
    if (r.through)
        body.push_back(_line(QStringLiteral("Through"), *r.through));
    if (r.account)
        body.push_back(_line(QStringLiteral("Account"), *r.account));
    if (r.towards)
        body.push_back(_line(QStringLiteral("Towards"), *r.towards));
    const BlockPtr content = column(std::move(body));
    const BlockPtr footer = _footer();

    FlowDocument doc;
    doc.pageSize = QPageSize(QPageSize::A5);
    doc.orientation = QPageLayout::Landscape;
    doc.margin = kMargin;
    doc.pageStamp = r.cancelledMark;
    // The footer sits on the bottom margin: the space between takes what the page leaves, measured as the
    // drawing will measure it.
    const QRectF page = pageRect(doc);
    // Text height depends on the width it wraps to, so content and footer must be measured at the
    // width between the margins, as they are drawn.
    const double width = page.width() - 2 * kMargin;
    const QPaintDevice *device = measuringDevice();
    // A5 landscape is about 595 by 420 pt, which leaves 372 of height between the margins. If the
    // content takes 200 and the footer 50, room is 122 and the gap 121.99; the hundredth keeps
    // rounding from making the three blocks taller than the page and sending the footer to a
    // second one.
    const double room = page.height() - 2 * kMargin - content->height(device, width) - footer->height(device, width);
    doc.blocks = {content};
    // Notes too long for one page push the footer to the next one.
    if (room > 0)
        doc.blocks.push_back(gap(room - 0.01));
    doc.blocks.push_back(footer);
    return renderPdf(doc);
}

QFuture<QByteArray> buildReceiptPdf(AppDatabase &db, const SettingsMap &settings, int64_t voucherId)
{
    // `settings` is copied because the job may run after this call has returned; `db` is only
    // referenced and has to outlive the job.
    return futures::nextOnPool(db.run([&db, settings, voucherId](sql::Executor &ex) {
        return loadReceiptDocument(ex, db, settings, voucherId);
    }),
                               [](const ReceiptDocument &receipt) { return renderReceiptPdf(receipt); });
}

// Named by id and not by the printed number: voucher 41 printed as RCPT-3 gives receipt_41.pdf.
QString receiptPdfFileName(int64_t voucherId)
{
    return QStringLiteral("receipt_") + QString::number(voucherId) + QStringLiteral(".pdf");
}
