/*
 * Builds the ESC/POS bytes of a ticket from a voucher, the settings and a paper width. Each public
 * builder creates one encoder for the paper, resets it, appends text to it from top to bottom,
 * cuts, and only then takes the bytes, so the order of calls is the order on paper. A voucher's
 * ticket is a header, an invoice or receipt body chosen by its type, and a foot. These parts share
 * nothing but the encoder they are handed, and they use the paper width only to size the rules.
 */
#include "core/printing/thermal_ticket.h"

#include "core/format/format.h"
#include "core/gst/amount_in_words.h"
#include "core/settings/settings_readers.h"

namespace {

const TicketStyle _plain{};
const TicketStyle _centred{false, TicketAlign::centre, false};
const TicketStyle _heading{true, TicketAlign::centre, false};
const TicketStyle _big{true, TicketAlign::centre, true};
const TicketStyle _right{false, TicketAlign::right, false};

// Amounts within half a paisa of zero count as zero.
constexpr double _zeroTolerance = 0.005;

QString _setting(const SettingsMap &settings, const char *key)
{
    // A missing key reads as an empty string, so the callers' isEmpty() tests cover both a missing
    // and a blank setting.
    return settings.value(QString::fromLatin1(key));
}

// Prints a label at the left and its value at the right, on one row when both fit and on two lines
// otherwise.
void _pair(EscPosEncoder &out, const QString &label, const QString &value)
{
    // The label gets seven of the twelve parts of the width and the value the other five. The fit
    // test and the printed row both derive from this constant, so they must keep using the same
    // split.
    constexpr int labelTwelfths = 7;
    const int split = EscPosEncoder::edgeDot(out.dotWidth(), labelTwelfths);
    const int labelRoom = EscPosEncoder::columnRoom(0, split);
    const int valueRoom = EscPosEncoder::columnRoom(split, EscPosEncoder::edgeDot(out.dotWidth(), 12));
    // Both texts have to fit: one that is too wide sends both to the two-line form, even when the
    // other is short.
    if (label.size() <= labelRoom && value.size() <= valueRoom) {
        out.row({{label, labelTwelfths, TicketAlign::left}, {value, 12 - labelTwelfths, TicketAlign::right}});
        return;
    }
    // In its columns a figure too wide (a crore, a long document number) would be cut, and a long label
    // ("  0.125 KG x 1,200.00") would leave its rate on a line of its own beside nothing: the label takes the
    // whole line and the figure the next one, whole, at the right.
    out.text(label, _plain);
    out.text(value, _right);
}

// Any width other than 80 gets the 58 mm rule, the same choice paperForWidth makes, so the rule
// matches the paper the encoder was built for.
void _rule(EscPosEncoder &out, int paperWidth)
{
    // 42 hyphens on 80 mm paper (not the 48 that fit), 32 on 58 mm.
    out.text(QString(paperWidth == 80 ? 42 : 32, QLatin1Char('-')), _plain);
}

void _header(EscPosEncoder &out, const SettingsMap &settings, int paperWidth)
{
    // The name is never empty, since sellerName puts "My Business" in its place; the address,
    // phone and GSTIN lines are left out when blank.
    out.text(sellerName(settings), _big);
    const QString address = _setting(settings, "address");
    if (!address.isEmpty())
        out.text(address, _centred);
    const QString phone = _setting(settings, "phone");
    if (!phone.isEmpty())
        out.text(QStringLiteral("Ph: ") + phone, _centred);
    const QString gstin = _setting(settings, "gstin");
    if (!gstin.isEmpty())
        out.text(QStringLiteral("GSTIN: ") + gstin, _centred);
    _rule(out, paperWidth);
}

// Chooses the body in thermalTicketBytes. A type that is not listed here prints as a receipt,
// without its lines, subtotal or tax.
bool _isInvoiceType(const QString &type)
{
    return type == QLatin1String("sale") || type == QLatin1String("purchase") ||
           type == QLatin1String("sales_return") || type == QLatin1String("purchase_return");
}

QString _invoiceTitle(const QString &type)
{
    if (type == QLatin1String("sale"))
        return QStringLiteral("SALE INVOICE");
    if (type == QLatin1String("sales_return"))
        return QStringLiteral("SALES RETURN");
    if (type == QLatin1String("purchase_return"))
        return QStringLiteral("PURCHASE RETURN");
    // The caller has let through just the four invoice types, so what remains here is "purchase".
    // A type added to _isInvoiceType needs its own branch above, or it prints under this title.
    return QStringLiteral("PURCHASE BILL");
}

void _invoiceBody(EscPosEncoder &out, const TicketVoucher &v, int paperWidth)
{
    const bool saleSide = v.type == QLatin1String("sale") || v.type == QLatin1String("sales_return");
    out.text(_invoiceTitle(v.type), _heading);
    _pair(out, QStringLiteral("No."), v.printedNumber);
    _pair(out, QStringLiteral("Date"), dmy(v.date));
    // "Cash" stands in for an absent party name only; a name that is present but empty prints as
    // it is.
    out.text((saleSide ? QStringLiteral("To: ") : QStringLiteral("From: ")) + v.partyName.value_or(QStringLiteral("Cash")),
             _plain);
    _rule(out, paperWidth);
    for (const TicketLine &line : v.lines) {
        // The unit stored on the line wins over the item's own unit; with neither, it stays empty.
        QString unit;
        if (line.unitCode && !line.unitCode->isEmpty())
            unit = *line.unitCode;
        else if (line.item)
            unit = line.item->unit;
        // A line without an item still prints, as "Item", so that the printed lines account for
        // the whole subtotal. An item "Shirt" with code "S1" gives "Shirt [S1]", followed by the
        // variant in brackets if there is one.
        QString name = line.item ? line.item->name : QStringLiteral("Item");
        if (line.item && line.item->code && !line.item->code->isEmpty())
            name += QStringLiteral(" [") + *line.item->code + QLatin1Char(']');
        // The invoice names the colour and size of each line; so does the ticket, or a sale of one item in
        // several sizes prints as identical lines.
        if (const QString variant = variantText(line.colour, line.size); !variant.isEmpty())
            name += QStringLiteral(" (") + variant + QLatin1Char(')');
        out.text(name, _plain);
        // The two leading spaces set the quantity and rate in under the item's name on the line
        // above.
        _pair(out,
              QStringLiteral("  ") + ticketQuantityText(line.qty) + QLatin1Char(' ') + unit + QStringLiteral(" x ") +
                  amountText(line.rate),
              amountText(line.lineTotal));
    }
    _rule(out, paperWidth);
    _pair(out, QStringLiteral("Subtotal"), amountText(v.subtotal));
    // Tax and round-off are left out only at exactly zero, so a negative round-off is printed too.
    if (v.taxAmount != 0)
        _pair(out, QStringLiteral("Tax"), amountText(v.taxAmount));
    if (v.roundOff != 0)
        _pair(out, QStringLiteral("Round off"), amountText(v.roundOff));
    out.text(QStringLiteral("TOTAL ") + rupeesText(v.total), _big);
    if (v.amountPaid > 0) {
        _pair(out, saleSide ? QStringLiteral("Received") : QStringLiteral("Paid"), amountText(v.amountPaid));
        // A total of 500 with 200 paid prints a balance of 300. With 499.998 paid the remainder of
        // 0.002 is under the tolerance and no balance prints, nor does one for an overpayment,
        // where the difference is negative.
        const double balance = v.total - v.amountPaid;
        if (balance > _zeroTolerance)
            _pair(out, QStringLiteral("Balance"), amountText(balance));
    }
    _rule(out, paperWidth);
    out.text(amountInWords(v.total), _plain);
}

void _receiptBody(EscPosEncoder &out, const TicketVoucher &v, int paperWidth)
{
    const bool received = v.type == QLatin1String("payment_in") || v.type == QLatin1String("income");
    // Starts as the prefix for every type not named below, so an unknown type is numbered as an
    // expense and headed as a payment voucher.
    QString prefix = QStringLiteral("EXP-");
    if (v.type == QLatin1String("payment_in"))
        prefix = QStringLiteral("RCPT-");
    else if (v.type == QLatin1String("income"))
        prefix = QStringLiteral("INC-");
    else if (v.type == QLatin1String("payment_out"))
        prefix = QStringLiteral("PAY-");
    out.text(received ? QStringLiteral("RECEIPT") : QStringLiteral("PAYMENT VOUCHER"), _heading);
    // Receipts build their number from the prefix and the plain number: a "payment_in" numbered 12
    // prints "RCPT-12". The voucher's printedNumber is used by the invoice body alone.
    _pair(out, QStringLiteral("No."), prefix + QString::number(v.number));
    _pair(out, QStringLiteral("Date"), dmy(v.date));
    _rule(out, paperWidth);
    // The party's name comes first, then the account's, and "Cash" when the voucher has neither.
    const QString who = v.partyName ? *v.partyName : v.accountName.value_or(QStringLiteral("Cash"));
    out.text((received ? QStringLiteral("Received from") : QStringLiteral("Paid to")) + QStringLiteral(": ") + who,
             _plain);
    out.text(rupeesText(v.total), _big);
    out.text(amountInWords(v.total), _plain);
    // Trimming first means a note of spaces alone prints no "Note:" line.
    const QString notes = v.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty())
        out.text(QStringLiteral("Note: ") + notes, _plain);
}

void _foot(EscPosEncoder &out, int paperWidth)
{
    _rule(out, paperWidth);
    out.text(QStringLiteral("Thank you!"), _centred);
    out.feed(2);
    // The cut has to come last: text appended after it would come out at the top of the next
    // ticket.
    out.cut();
}

} // namespace

PaperSize paperForWidth(int paperWidth) { return paperWidth == 80 ? PaperSize::mm80 : PaperSize::mm58; }

int paperWidthFromSettings(const SettingsMap &settings)
{
    bool ok = false;
    // Text such as "80mm" or an empty value fails the conversion and gives 58. A whole number such
    // as 76 is returned unchanged, and paperForWidth then treats it as 58 mm.
    const int width = settings.value(QStringLiteral("thermal_paper_width"), QStringLiteral("58")).toInt(&ok);
    return ok ? width : 58;
}

QByteArray thermalTicketBytes(const TicketVoucher &voucher, const SettingsMap &settings, int paperWidth)
{
    // The encoder is local, so an exception from any part discards what was built so far and the
    // caller never receives half a ticket.
    EscPosEncoder out(paperForWidth(paperWidth));
    out.reset();
    _header(out, settings, paperWidth);
    if (_isInvoiceType(voucher.type))
        _invoiceBody(out, voucher, paperWidth);
    else
        _receiptBody(out, voucher, paperWidth);
    _foot(out, paperWidth);
    return out.bytes();
}

QByteArray thermalTestTicketBytes(const SettingsMap &settings)
{
    const bool wide = settings.value(QStringLiteral("thermal_paper_width")) == QLatin1String("80");
    EscPosEncoder out(wide ? PaperSize::mm80 : PaperSize::mm58);
    out.reset();
    // The name is taken through the same reader as on a real ticket, so a business name the
    // printer cannot write already fails in the test print.
    out.text(sellerName(settings), _heading);
    out.text(QStringLiteral("Test print - looks right? Great."), _centred);
    out.feed(2);
    out.cut();
    return out.bytes();
}
