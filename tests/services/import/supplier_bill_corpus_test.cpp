// The supplier bill corpus: real-looking bills as invoicing and accounting programs print and export them
// (tests/fixtures/bills, made by make_bills.py there), each read through the same reader the bill capture screen
// uses, field by field and item line by item line against what a person reads on the bill (expected.json beside
// them). A field is right, missing or wrong; a wrong field given as read with certainty is the fault the review
// screen cannot show, so there must be none. An item line offered ticked goes into the purchase as it is, so none
// may be offered ticked whose quantity, rate or GST rate is not the bill's. Nineteen bills in twenty must have
// every field right, and nine in ten every line.
#include "core/import/import_limits.h"
#include "services/import/import_files.h"
#include "services/invoice/invoice_books.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace supplier_bill_corpus_test {

const QString kBillsDir = QStringLiteral(VARNELO_FIXTURES_DIR "/bills/");

enum class Verdict
{
    right,
    missing,
    wrong,        // a wrong value given as a guess
    wrongCertain, // a wrong value given as read next to its label
};

struct Judged
{
    Verdict verdict = Verdict::right;
    QString cell; // what the table shows
};

// A field against what the bill says. `said` is null where the bill does not say the field, and `uncertain`
// where it says it in ways that disagree: then only "not found" or a guess is right.
template <class T>
Judged judge(const CapturedField<T> &got, const QJsonValue &said, bool uncertain,
             const std::function<bool(const T &, const QJsonValue &)> &same,
             const std::function<QString(const T &)> &shown)
{
    const QString confidence = got.confidence == Confidence::high ? QStringLiteral("high") : QStringLiteral("low");
    if (said.isNull() || said.isUndefined() || uncertain) {
        if (!got.found())
            return {Verdict::right, QStringLiteral("ok (none)")};
        if (got.confidence != Confidence::high)
            return {Verdict::right, QStringLiteral("ok (guess ") + shown(*got.value) + u')'};
        return {Verdict::wrongCertain, QStringLiteral("WRONG ") + shown(*got.value) + QStringLiteral(" (high)")};
    }
    if (!got.found())
        return {Verdict::missing, QStringLiteral("--")};
    if (same(*got.value, said))
        return {Verdict::right, got.confidence == Confidence::high ? QStringLiteral("ok") : QStringLiteral("ok (low)")};
    return {got.confidence == Confidence::high ? Verdict::wrongCertain : Verdict::wrong,
            QStringLiteral("WRONG ") + shown(*got.value) + QStringLiteral(" (") + confidence + u')'};
}

QString simplified(const QString &text)
{
    return text.simplified().toLower();
}

// A name as a person reads it: the same words, whatever their capitals; an address after a comma may follow.
bool sameName(const QString &got, const QJsonValue &said)
{
    const QJsonArray names = said.isArray() ? said.toArray() : QJsonArray{said};
    const QString read = simplified(got);
    for (const QJsonValue &name : names) {
        const QString want = simplified(name.toString());
        if (read == want || read.startsWith(want + u','))
            return true;
    }
    return false;
}

Judged judgeText(const CapturedField<QString> &got, const QJsonValue &said, bool uncertain)
{
    return judge<QString>(
        got, said, uncertain, [](const QString &v, const QJsonValue &s) { return v.trimmed() == s.toString(); },
        [](const QString &v) { return u'"' + v + u'"'; });
}

Judged judgeName(const CapturedField<QString> &got, const QJsonValue &said, bool uncertain)
{
    return judge<QString>(got, said, uncertain, sameName, [](const QString &v) { return u'"' + v.left(24) + u'"'; });
}

Judged judgeDate(const CapturedField<QDate> &got, const QJsonValue &said, bool uncertain)
{
    return judge<QDate>(
        got, said, uncertain,
        [](const QDate &v, const QJsonValue &s) { return v == QDate::fromString(s.toString(), Qt::ISODate); },
        [](const QDate &v) { return v.toString(Qt::ISODate); });
}

Judged judgeAmount(const CapturedField<double> &got, const QJsonValue &said, bool uncertain)
{
    return judge<double>(
        got, said, uncertain,
        [](const double &v, const QJsonValue &s) { return qRound64(v * 100) == qRound64(s.toDouble() * 100); },
        [](const double &v) { return QString::number(v, 'f', 2); });
}

// The item lines read against the bill's: each read line is matched to the bill's line of the same description,
// else to the one in its place. A line is right when its description, quantity, unit (where the bill's is
// given), rate and GST rate are the bill's.
//
// A line is also judged as the purchase takes it: right when its description, quantity and GST rate are the
// bill's and its quantity × rate less its discount gives the bill's value for the line before tax. That value is
// the bill's "amount" where expected.json gives one, else its quantity × rate less its "discount" (none when not
// given); where the bill gives neither and the line carries a discount, the line's value is taken as right when
// its rate is the bill's and the lines as read add up to the bill's taxable value.
struct LinesJudged
{
    bool allRight = true;
    int right = 0;
    int expected = 0;
    int wrongTicked = 0; // offered ticked with a quantity, rate or GST rate that is not the bill's
    int rightUnticked = 0; // right, but offered for checking
    int purchaseRight = 0;       // right as the purchase takes them
    int purchaseWrongTicked = 0; // offered ticked, wrong as the purchase takes them (a line read in no place too)
    QStringList faults;
    QString cell;
};

bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// A line's value before tax as the purchase takes it.
double purchaseValue(double qty, double rate, double discountPercent)
{
    return std::round(qty * rate * (1 - discountPercent / 100) * 100) / 100;
}

// A line's description against the bill's: the same words, whatever their capitals and spacing. One cut at the
// item name's length and marked so ("…") counts by the words it keeps: the bill's, from its start, at least the
// first hundred characters of them.
bool sameDescription(const QString &got, const QString &said)
{
    const QString read = simplified(got);
    const QString want = simplified(said);
    if (read == want)
        return true;
    if (!read.endsWith(QChar(0x2026)))
        return false;
    const QString kept = read.chopped(1).trimmed();
    return kept.size() >= 100 && want.startsWith(kept);
}

LinesJudged judgeLines(const std::vector<CapturedLine> &got, const QJsonArray &said, const QJsonValue &taxable)
{
    LinesJudged out;
    double linesValue = 0;
    for (const CapturedLine &line : got)
        linesValue += purchaseValue(line.qty, line.rate, line.discountPercent);
    const bool linesMakeTaxable = taxable.isDouble() && near(linesValue, taxable.toDouble(), 1.0);
    out.expected = int(said.size());
    std::vector<bool> used(std::size_t(said.size()), false);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const CapturedLine &line = got[i];
        qsizetype match = -1;
        for (qsizetype k = 0; k < said.size() && match < 0; ++k)
            if (!used[std::size_t(k)] &&
                sameDescription(line.description, said[k].toObject().value("description").toString()))
                match = k;
        if (match < 0 && qsizetype(i) < said.size() && !used[i])
            match = qsizetype(i);
        const auto shown = [&] {
            return QStringLiteral("\"%1\" %2 %3 x %4 @ %5%%%6")
                .arg(line.description.left(28))
                .arg(line.qty)
                .arg(line.unit)
                .arg(line.rate, 0, 'f', 2)
                .arg(line.gstRate)
                .arg(line.figuresAgree ? QStringLiteral(" ticked") : QStringLiteral(" (check this)"));
        };
        if (match < 0) {
            out.allRight = false;
            if (line.figuresAgree) {
                ++out.wrongTicked;
                ++out.purchaseWrongTicked;
            }
            out.faults << QStringLiteral("extra line ") + shown();
            continue;
        }
        used[std::size_t(match)] = true;
        const QJsonObject want = said[match].toObject();
        const bool figures = near(line.qty, want.value("qty").toDouble(), 0.0005) &&
                             near(line.rate, want.value("rate").toDouble(), 0.005) &&
                             near(line.gstRate, want.value("gst").toDouble(), 0.005);
        const bool unit =
            want.value("unit").isNull() || simplified(line.unit) == simplified(want.value("unit").toString());
        const bool description = sameDescription(line.description, want.value("description").toString());
        const double value = purchaseValue(line.qty, line.rate, line.discountPercent);
        bool valueRight = false;
        if (want.contains("amount") || want.contains("discount")) {
            const double wanted =
                want.contains("amount")
                    ? want.value("amount").toDouble()
                    : purchaseValue(want.value("qty").toDouble(), want.value("rate").toDouble(),
                                    want.value("discount").toDouble());
            valueRight = near(value, wanted, std::max(0.1, 0.001 * std::abs(wanted)));
        } else {
            valueRight = near(line.rate, want.value("rate").toDouble(), 0.005) &&
                         (line.discountPercent == 0 || linesMakeTaxable);
        }
        const bool purchase = description && near(line.qty, want.value("qty").toDouble(), 0.0005) &&
                              near(line.gstRate, want.value("gst").toDouble(), 0.005) && valueRight;
        if (purchase)
            ++out.purchaseRight;
        else if (line.figuresAgree)
            ++out.purchaseWrongTicked;
        if (figures && unit && description) {
            ++out.right;
            if (!line.figuresAgree)
                ++out.rightUnticked;
            continue;
        }
        out.allRight = false;
        if (!figures && line.figuresAgree)
            ++out.wrongTicked;
        out.faults << shown() + QStringLiteral(", the bill: \"%1\" %2 %3 x %4 @ %5%")
                                    .arg(want.value("description").toString())
                                    .arg(want.value("qty").toDouble())
                                    .arg(want.value("unit").toString())
                                    .arg(want.value("rate").toDouble(), 0, 'f', 2)
                                    .arg(want.value("gst").toDouble());
    }
    for (std::size_t k = 0; k < used.size(); ++k)
        if (!used[k]) {
            out.allRight = false;
            out.faults
                << QStringLiteral("missing \"%1\"").arg(said[qsizetype(k)].toObject().value("description").toString());
        }
    out.cell = QStringLiteral("%1/%2").arg(out.right).arg(out.expected);
    if (got.size() > std::size_t(out.right))
        out.cell += QStringLiteral(" of %1 read").arg(got.size());
    if (out.rightUnticked > 0)
        out.cell += QStringLiteral(" (%1 to check)").arg(out.rightUnticked);
    if (out.wrongTicked > 0)
        out.cell += QStringLiteral(" %1 TICKED WRONG").arg(out.wrongTicked);
    out.cell += QStringLiteral("; as bought %1/%2").arg(out.purchaseRight).arg(out.expected);
    if (out.purchaseWrongTicked > 0)
        out.cell += QStringLiteral(" %1 TICKED WRONG").arg(out.purchaseWrongTicked);
    return out;
}

// A kind as expected.json names it.
QString kindName(BillKind kind)
{
    switch (kind) {
    case BillKind::bill:
        break;
    case BillKind::creditNote:
        return QStringLiteral("credit_note");
    case BillKind::debitNote:
        return QStringLiteral("debit_note");
    case BillKind::proforma:
        return QStringLiteral("proforma");
    case BillKind::quotation:
        return QStringLiteral("quotation");
    case BillKind::order:
        return QStringLiteral("order");
    case BillKind::deliveryChallan:
        return QStringLiteral("delivery_challan");
    }
    return QStringLiteral("bill");
}

QJsonObject expectedBills(const QString &dir)
{
    QFile file(dir + QStringLiteral("expected.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct Score
{
    int bills = 0;
    int billsRight = 0;
    int linesRight = 0;
    int fieldsRight = 0;
    int fieldsMissing = 0;
    int fieldsWrong = 0;
    int fieldsWrongCertain = 0;
    int linesWrongTicked = 0;
    int lines = 0;                // the bills' item lines
    int linesBought = 0;          // right as the purchase takes them
    int linesBoughtWrongTicked = 0; // offered ticked and wrong as the purchase takes them
    int kindsWrong = 0;             // a note read as a bill, or a bill as a note
};

// What a scoring holds the bills to: no field wrong as certain, no line ticked wrong.
struct Bar
{
    bool fields = true;
    bool lines = true;
};

// One bill read, with what a person reads on it.
struct Entry
{
    QString name;
    BillRead read;
    QJsonObject said;
};

// Every bill of a folder's expected.json whose set is `set` (the corpus's bills have none), read through the bill
// capture screen's reader, told the buyer's GSTIN as the company's own.
std::vector<Entry> readFolder(const QString &dir, const QString &set)
{
    std::vector<Entry> entries;
    const QJsonObject expected = expectedBills(dir);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString name = it.key();
        const QJsonObject said = it.value().toObject();
        if (said.value("set").toString() != set)
            continue;
        const QString path = dir + name;
        EXPECT_TRUE(QFile::exists(path)) << name.toStdString();
        entries.push_back(
            {name, readBillFile(PickedFile{path, name}, BillReadContext{said.value("ownGstin").toString()}), said});
    }
    return entries;
}

// Prints a table of what each field and the lines of the bills came to, and fails on a field wrong as certain or
// a line ticked wrong as `bar` says.
Score score(const std::vector<Entry> &entries, Bar bar)
{
    const char *const fieldNames[] = {"invoiceNo", "date", "supplierName", "gstin", "taxable", "tax", "total"};
    std::printf("%-36s %-16s %-14s %-16s %-16s %-20s %-20s %-20s %s\n", "bill", "invoice no", "date", "supplier",
                "GSTIN", "taxable", "tax", "total", "lines");
    Score s;
    QStringList faults;
    QStringList lineFaults;
    for (const Entry &entry : entries) {
        const QString &name = entry.name;
        const QJsonObject &said = entry.said;
        const BillRead &read = entry.read;
        if (bar.fields) {
            EXPECT_EQ(read.notice, std::nullopt)
                << name.toStdString() << ": " << read.notice.value_or("").toStdString();
        }
        const CapturedBill &bill = read.bill;

        QStringList uncertain;
        for (const QJsonValue &field : said.value("uncertain").toArray())
            uncertain << field.toString();
        // A document that is not a bill (a credit note, a proforma…) gives none of its fields as certain.
        const bool notABill = said.contains("kind");
        // The document's kind as read: a note taken as a bill, or a bill as a note, is a fault of its own.
        if (kindName(bill.kind) != said.value("kind").toString(QStringLiteral("bill"))) {
            ++s.kindsWrong;
            faults << name + QStringLiteral(": read as a ") + kindName(bill.kind);
        }
        const auto isUncertain = [&](const char *field) {
            return notABill || uncertain.contains(QLatin1String(field));
        };
        const Judged judged[] = {
            judgeText(bill.invoiceNo, said.value("invoiceNo"), isUncertain("invoiceNo")),
            judgeDate(bill.date, said.value("date"), isUncertain("date")),
            judgeName(bill.supplierName, said.value("supplierName"), isUncertain("supplierName")),
            judgeText(bill.gstin, said.value("gstin"), isUncertain("gstin")),
            judgeAmount(bill.taxable, said.value("taxable"), isUncertain("taxable")),
            judgeAmount(bill.tax, said.value("tax"), isUncertain("tax")),
            judgeAmount(bill.total, said.value("total"), isUncertain("total")),
        };
        bool allRight = true;
        for (int i = 0; i < 7; ++i) {
            switch (judged[i].verdict) {
            case Verdict::right:
                ++s.fieldsRight;
                break;
            case Verdict::missing:
                ++s.fieldsMissing;
                break;
            case Verdict::wrong:
                ++s.fieldsWrong;
                break;
            case Verdict::wrongCertain:
                ++s.fieldsWrongCertain;
                faults << name + QStringLiteral(": ") + QLatin1String(fieldNames[i]) +
                              QStringLiteral(" read as certain: ") + judged[i].cell;
                break;
            }
            allRight = allRight && judged[i].verdict == Verdict::right;
        }
        LinesJudged lines = judgeLines(bill.lines, said.value("lines").toArray(), said.value("taxable"));
        // None of a note's lines is a purchase: each offered ticked is ticked wrong.
        if (notABill)
            for (const CapturedLine &line : bill.lines)
                if (line.figuresAgree) {
                    ++lines.wrongTicked;
                    ++lines.purchaseWrongTicked;
                    lines.faults << QStringLiteral("\"%1\" offered ticked on a %2")
                                        .arg(line.description.left(28), said.value("kind").toString());
                    lines.allRight = false;
                }
        if (notABill && lines.wrongTicked > 0)
            lines.cell += QStringLiteral(" TICKED ON A %1").arg(said.value("kind").toString().toUpper());
        s.linesWrongTicked += lines.wrongTicked;
        s.lines += lines.expected;
        s.linesBought += lines.purchaseRight;
        s.linesBoughtWrongTicked += lines.purchaseWrongTicked;
        if (lines.wrongTicked > 0)
            lineFaults << name + QStringLiteral(": ") + lines.faults.join(QStringLiteral("; "));
        ++s.bills;
        s.billsRight += allRight ? 1 : 0;
        s.linesRight += lines.allRight ? 1 : 0;
        std::printf("%-36s %-16s %-14s %-16s %-16s %-20s %-20s %-20s %s\n", qPrintable(name),
                    qPrintable(judged[0].cell), qPrintable(judged[1].cell), qPrintable(judged[2].cell),
                    qPrintable(judged[3].cell), qPrintable(judged[4].cell), qPrintable(judged[5].cell),
                    qPrintable(judged[6].cell), qPrintable(lines.cell));
        if (!lines.allRight && !lines.faults.isEmpty()) {
            QStringList shown = lines.faults.mid(0, 5);
            if (lines.faults.size() > 5)
                shown << QStringLiteral("… and %1 more").arg(lines.faults.size() - 5);
            std::printf("    lines: %s\n", qPrintable(shown.join(QStringLiteral("\n           "))));
        }
        // What the capture screen says of the bill.
        if (!bill.problems.isEmpty())
            std::printf("    says: %s\n", qPrintable(bill.problems.join(QStringLiteral("\n          "))));
    }
    std::printf("%d of %d bills with every field right, %d with every line right; fields: %d right, %d missing, "
                "%d wrong as a guess, %d wrong as certain; %d lines ticked wrong\n",
                s.billsRight, s.bills, s.linesRight, s.fieldsRight, s.fieldsMissing, s.fieldsWrong,
                s.fieldsWrongCertain, s.linesWrongTicked);
    std::printf("as the purchase takes them: fields %d of %d right, %d wrong as certain; lines %d of %d right, %d "
                "offered ticked that are wrong; %d read as the wrong kind of document\n",
                s.fieldsRight, 7 * s.bills, s.fieldsWrongCertain, s.linesBought, s.lines, s.linesBoughtWrongTicked,
                s.kindsWrong);
    std::fflush(stdout);
    for (const QString &fault : bar.fields ? faults : QStringList())
        ADD_FAILURE() << fault.toStdString();
    for (const QString &fault : bar.lines ? lineFaults : QStringList())
        ADD_FAILURE() << fault.toStdString();
    return s;
}

TEST(SupplierBillCorpus, EveryFieldRightOnNineteenBillsInTwentyAndNoneWrongAsCertain)
{
    const QJsonObject expected = expectedBills(kBillsDir);
    ASSERT_GE(expected.size(), 25) << "expected.json is missing or short";

    // Every bill in the folder has its expected fields, so that none is left out of the count.
    const QStringList files =
        QDir(kBillsDir).entryList({"*.pdf", "*.xlsx", "*.csv", "*.txt", "*.tsv"}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected fields";

    const Score s = score(readFolder(kBillsDir, QString()), Bar{true, true});
    EXPECT_GE(s.billsRight * 20, s.bills * 19) << s.billsRight << " of " << s.bills << " bills have every field right";
    EXPECT_GE(s.linesRight * 10, s.bills * 9) << s.linesRight << " of " << s.bills << " bills have every line right";
    EXPECT_EQ(s.fieldsWrongCertain, 0);
    EXPECT_EQ(s.linesWrongTicked, 0);
}

// This program's own invoices in each of its layouts, written by its invoice PDF writer (embedded font subsets,
// two-byte codes), read on the corpus's terms: every field and every line as the invoice's text says.
TEST(SupplierBillCorpus, TheProgramsOwnInvoicesInEveryLayoutReadAsTheirTextSays)
{
    testsupport::InvoiceBooks books; // Asha Traders, 29ABCDE1234F1ZW
    const QString buyer = QStringLiteral("29AAJFK5555M1ZM");
    PartiesChanges p;
    p.stateCode = QStringLiteral("29");
    p.gstin = buyer;
    // A house number in the buyer's address is no invoice number.
    p.address = QStringLiteral("No. 14, 2nd Cross, MG Road, Bengaluru 560001");
    VouchersChanges v;
    v.partyId = books.party(QStringLiteral("Kaveri Office Supplies"), p);
    v.subtotal = 2930.0;
    v.taxAmount = 527.4;
    v.total = 3457.4;
    const int64_t sale = books.voucher(QStringLiteral("sale"), v);
    struct Item
    {
        const char *name;
        double qty;
        double rate;
    };
    const Item items[] = {{"Box File Blue", 10, 95}, {"Stapler HD-45", 4, 275}, {"A4 Paper 75 GSM", 2, 440}};
    QJsonArray lines;
    for (const Item &i : items) {
        const double taxable = i.qty * i.rate;
        const double half = std::round(taxable * 9) / 100;
        books.line(sale, {.itemId = books.item(QString::fromUtf8(i.name)),
                          .qty = i.qty,
                          .rate = i.rate,
                          .gstRate = 18,
                          .taxable = taxable,
                          .cgst = half,
                          .sgst = half});
        lines.append(QJsonObject{{"description", QString::fromUtf8(i.name)},
                                 {"qty", i.qty},
                                 {"unit", "PCS"},
                                 {"rate", i.rate},
                                 {"gst", 18}});
    }
    const QJsonObject said{{"invoiceNo", "INV-1"},
                           {"date", "2025-04-05"},
                           {"supplierName", "Asha Traders"},
                           {"gstin", "29ABCDE1234F1ZW"},
                           {"taxable", 2930.0},
                           {"tax", 527.4},
                           {"total", 3457.4},
                           {"lines", lines}};
    std::vector<Entry> entries;
    for (const char *layout : {"classic", "compact", "modern"}) {
        const QString name = QStringLiteral("own_%1.pdf").arg(QLatin1String(layout));
        entries.push_back(
            {name, readBill(ImportFile{books.pdf(sale, QLatin1String(layout)), name}, BillReadContext{buyer}), said});
    }
    const Score s = score(entries, Bar{true, true});
    EXPECT_EQ(s.billsRight, s.bills);
    EXPECT_EQ(s.linesRight, s.bills);
}

// This program's own invoices print a line's description under its item's name (beside it, in brackets, in the
// compact layout): read back, a description longer than an item's name keeps all its words.
TEST(SupplierBillCorpus, TheProgramsOwnInvoicesKeepALongDescriptionWhole)
{
    testsupport::InvoiceBooks books;
    const QString buyer = QStringLiteral("29AAJFK5555M1ZM");
    PartiesChanges p;
    p.stateCode = QStringLiteral("29");
    p.gstin = buyer;
    VouchersChanges v;
    v.partyId = books.party(QStringLiteral("Kaveri Office Supplies"), p);
    const int64_t sale = books.voucher(QStringLiteral("sale"), v);
    const std::pair<QString, QString> described[] = {
        {QStringLiteral("Steel Almirah"),
         QStringLiteral("Four door, 6.5 ft, powder coated grey, with locker and two adjustable shelves, CRCA sheet "
                        "0.8 mm, delivered and installed at site")},
        {QStringLiteral("Copper Wire"),
         QStringLiteral("FR PVC insulated, 2.5 sq mm, 90 m coil, red, ISI marked, for the ground floor wiring of the "
                        "new godown as per drawing E-104 revision C")},
    };
    for (const auto &[name, description] : described)
        books.line(sale, {.itemId = books.item(name), .qty = 2, .rate = 4500, .taxable = 9000, .cgst = 810,
                          .sgst = 810, .description = description});
    books.line(sale, {.itemId = books.item(QStringLiteral("Ball Valve")), .qty = 1, .rate = 600, .taxable = 600,
                      .cgst = 54, .sgst = 54});
    for (const char *layout : {"classic", "compact", "modern"}) {
        const QString file = QStringLiteral("own_%1.pdf").arg(QLatin1String(layout));
        const CapturedBill bill = readBill(ImportFile{books.pdf(sale, QLatin1String(layout)), file}, BillReadContext{buyer}).bill;
        for (const auto &[name, description] : described) {
            const QString printed = QLatin1String(layout) == QLatin1String("compact")
                                        ? name + QStringLiteral(" (") + description + QLatin1Char(')')
                                        : name + QLatin1Char(' ') + description;
            ASSERT_GT(printed.size(), kMaxImportedName);
            const auto read = std::find_if(bill.lines.begin(), bill.lines.end(),
                                           [&](const CapturedLine &l) { return l.description.startsWith(name); });
            ASSERT_NE(read, bill.lines.end()) << layout << ": " << name.toStdString();
            EXPECT_EQ(simplified(read->description), simplified(printed)) << layout;
        }
    }
}

// This program's own invoices with items whose descriptions run to several lines (150 to 300 characters, in
// English, Hindi and Tamil) at three GST rates, the last item one short line, in every layout the writer has: each
// read back as a supplier's bill. A description is judged on the words it carries (a name cut at the item name's
// length and marked so counts by what it keeps); nothing of the tax table below the items may join one.
TEST(SupplierBillCorpus, TheProgramsOwnInvoicesWithLongDescriptionsReadAsTheirTextSays)
{
    testsupport::InvoiceBooks books; // Asha Traders, 29ABCDE1234F1ZW
    const QString buyer = QStringLiteral("29AAJFK5555M1ZM");
    PartiesChanges p;
    p.stateCode = QStringLiteral("29");
    p.gstin = buyer;
    p.address = QStringLiteral("No. 14, 2nd Cross, MG Road, Bengaluru 560001");
    const int64_t party = books.party(QStringLiteral("Kaveri Home Needs"), p);
    struct Item
    {
        const char *name;
        const char *description;
        double qty;
        double rate;
        double gst;
    };
    const Item items[] = {
        {"Handloom Cotton Saree",
         "Pure cotton handloom saree with a contrast zari border, 6.3 metres with an unstitched blouse piece, woven "
         "at Ilkal by a weavers' co-operative; wash separately in cold water and dry in shade",
         4, 1450, 5},
        {"बासमती चावल",
         "पुराना बासमती चावल, लंबे दाने वाला, पच्चीस किलो की बोरी में; हरियाणा के खेतों से सीधे, बिना पॉलिश, "
         "पकाने पर खुशबूदार और खिला-खिला, होटल और घरेलू उपयोग के लिए उपयुक्त",
         2, 2350, 5},
        {"Stainless Steel Mixer Grinder 750W",
         "Three jars (1.5 litre wet, 1 litre dry, 0.4 litre chutney), copper-wound motor with overload protection, "
         "ISI marked, two-year warranty on the motor and five years on the jars, booklet in English, Hindi and "
         "Kannada, spare coupler and gasket set in the box",
         3, 3190, 18},
        {"எவர்சில்வர் பாத்திரம்",
         "எவர்சில்வர் சமையல் பாத்திரங்கள் ஐந்து அளவுகளில், மூடியுடன், அடிப்பகுதி தடிமனானது, எரிவாயு மற்றும் "
         "இண்டக்ஷன் அடுப்புகளுக்கு ஏற்றது, ஒரு வருட உத்தரவாதம்",
         5, 860, 12},
        {"Jute Shopping Bag", "", 20, 45, 5},
    };
    VouchersChanges v;
    v.partyId = party;
    double subtotal = 0;
    double tax = 0;
    for (const Item &i : items) {
        const double taxable = i.qty * i.rate;
        const double half = std::round(taxable * i.gst / 2) / 100;
        subtotal += taxable;
        tax += 2 * half;
    }
    v.subtotal = subtotal;
    tax = std::round(tax * 100) / 100;
    const double total = std::round((subtotal + tax) * 100) / 100;
    v.taxAmount = tax;
    v.total = total;
    const int64_t sale = books.voucher(QStringLiteral("sale"), v);
    for (const Item &i : items) {
        const double taxable = i.qty * i.rate;
        const double half = std::round(taxable * i.gst / 2) / 100;
        books.line(sale, {.itemId = books.item(QString::fromUtf8(i.name)),
                          .qty = i.qty,
                          .rate = i.rate,
                          .gstRate = i.gst,
                          .taxable = taxable,
                          .cgst = half,
                          .sgst = half,
                          .description = QString::fromUtf8(i.description)});
    }
    std::vector<Entry> entries;
    for (const InvoiceTemplate layout : InvoiceTemplate::all()) {
        // The compact layout writes the description beside the name, in brackets; the others under it.
        QJsonArray lines;
        for (const Item &i : items) {
            QString description = QString::fromUtf8(i.name);
            if (*i.description)
                description += layout == InvoiceTemplate::compact
                                   ? QStringLiteral(" (") + QString::fromUtf8(i.description) + u')'
                                   : u' ' + QString::fromUtf8(i.description);
            lines.append(QJsonObject{{"description", description},
                                     {"qty", i.qty},
                                     {"unit", QJsonValue::Null},
                                     {"rate", i.rate},
                                     {"gst", i.gst}});
        }
        const QJsonObject said{{"invoiceNo", "INV-1"},
                               {"date", "2025-04-05"},
                               {"supplierName", "Asha Traders"},
                               {"gstin", "29ABCDE1234F1ZW"},
                               {"taxable", subtotal},
                               {"tax", tax},
                               {"total", total},
                               {"lines", lines}};
        const QString name = QStringLiteral("own_long_%1.pdf").arg(layout.id());
        entries.push_back(
            {name, readBill(ImportFile{books.pdf(sale, layout.id()), name}, BillReadContext{buyer}), said});
    }
    const Score s = score(entries, Bar{true, true});
    EXPECT_EQ(s.fieldsRight, 7 * s.bills);
    EXPECT_EQ(s.linesRight, s.bills);
    EXPECT_EQ(s.linesBought, s.lines);
    for (const Entry &entry : entries)
        for (const CapturedLine &line : entry.read.bill.lines)
            EXPECT_FALSE(line.description.contains(QRegularExpression(QStringLiteral("\\b(?:GST|CGST|SGST|Taxable)\\b"))))
                << entry.name.toStdString() << ": " << line.description.toStdString();
}

// Bills new to the corpus ("set": "new"), scored apart from it until the reader reads them as it reads the
// corpus: their table is printed, and none of their fields or lines fails the test.
TEST(SupplierBillCorpus, NewBillsAreScoredApart)
{
    const std::vector<Entry> entries = readFolder(kBillsDir, QStringLiteral("new"));
    if (entries.empty())
        GTEST_SKIP() << "no bill of the corpus is marked new";
    score(entries, Bar{false, false});
}

// Bills of the corpus printed through the PDF writers of a desktop (tests/fixtures/pdf_writers, made by
// make_writer_corpus.py there; "writer" in its expected.json names the writer): scored writer by writer and
// printed; no field is wrong as certain and no line offered ticked is wrong.
TEST(SupplierBillCorpus, WriterCorpusIsScoredApart)
{
    const QString dir = QStringLiteral(VARNELO_FIXTURES_DIR "/pdf_writers/");
    const std::vector<Entry> entries = readFolder(dir, QString());
    ASSERT_GE(entries.size(), std::size_t(4));
    std::map<QString, std::vector<Entry>> byWriter;
    for (const Entry &entry : entries)
        byWriter[entry.said.value("writer").toString()].push_back(entry);
    std::map<QString, Score> scores;
    for (const auto &[writer, bills] : byWriter)
        scores[writer] = score(bills, Bar{true, true});
    // Per writer: bills with every field right and with every line right; fields right, missing, wrong as a
    // guess and wrong as certain; lines offered ticked with a wrong figure.
    std::printf("\n%-22s %6s %12s %12s %8s %8s %12s %13s %12s\n", "writer", "bills", "all fields", "all lines",
                "right", "missing", "wrong guess", "wrong certain", "ticked wrong");
    Score all;
    for (const auto &[writer, s] : scores) {
        std::printf("%-22s %6d %12d %12d %8d %8d %12d %13d %12d\n", qPrintable(writer), s.bills, s.billsRight,
                    s.linesRight, s.fieldsRight, s.fieldsMissing, s.fieldsWrong, s.fieldsWrongCertain,
                    s.linesWrongTicked);
        all.bills += s.bills;
        all.billsRight += s.billsRight;
        all.linesRight += s.linesRight;
        all.fieldsRight += s.fieldsRight;
        all.fieldsMissing += s.fieldsMissing;
        all.fieldsWrong += s.fieldsWrong;
        all.fieldsWrongCertain += s.fieldsWrongCertain;
        all.linesWrongTicked += s.linesWrongTicked;
    }
    std::printf("%-22s %6d %12d %12d %8d %8d %12d %13d %12d\n", "all", all.bills, all.billsRight, all.linesRight,
                all.fieldsRight, all.fieldsMissing, all.fieldsWrong, all.fieldsWrongCertain, all.linesWrongTicked);
    std::fflush(stdout);
}

// Bills written after the reader's rules for item lines, in shapes the corpus lacks (tests/fixtures/bills/fresh,
// make_fresh_bills.py there): every field and every line scored, as the purchase takes the lines, and printed.
TEST(SupplierBillCorpus, FreshBillsAreScored)
{
    const QString dir = kBillsDir + QStringLiteral("fresh/");
    const QJsonObject expected = expectedBills(dir);
    ASSERT_GE(expected.size(), 20) << "fresh/expected.json is missing or short";
    const QStringList files = QDir(dir).entryList({"*.pdf", "*.xlsx", "*.csv", "*.txt"}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected fields";
    // No field wrong as certain, and no line offered ticked that is wrong.
    score(readFolder(dir, QString()), Bar{true, true});
}

// Bills written to aim at the places a reader goes wrong (tests/fixtures/bills/aimed, make_aimed_bills.py there):
// another document's number and date beside the bill's own, buyer blocks under every heading, a seller under
// "Sold By", lines at two rates with the tax stated by rate, discounts and tax lines that name their base, free
// goods, through Chromium, wkhtmltopdf, WeasyPrint and reportlab. Every field and line is scored and printed.
TEST(SupplierBillCorpus, AimedBillsAreScored)
{
    const QString dir = kBillsDir + QStringLiteral("aimed/");
    const QJsonObject expected = expectedBills(dir);
    ASSERT_GE(expected.size(), 10) << "aimed/expected.json is missing or short";
    const QStringList files = QDir(dir).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected fields";
    // No field wrong as certain, and no line offered ticked that is wrong.
    score(readFolder(dir, QString()), Bar{true, true});
}

// Bills whose labels name more than one document, and documents that are not bills
// (tests/fixtures/bills/documents, make_document_bills.py there): another document's date or number beside the
// bill's own (a lease "dated" in a sentence, a cited proforma, an e-way bill's "Dt.", label-and-value columns), the
// bill's number written with its date, credit and debit notes, a proforma, a quotation and a delivery challan, the
// boxed tax invoice of accounting programs, figures the lines must not contradict, quantities headed Nights, Pax,
// Hrs and Persons, through Chromium, wkhtmltopdf, WeasyPrint, LibreOffice Writer and Calc, reportlab and text.
TEST(SupplierBillCorpus, DocumentBillsAreScored)
{
    const QString dir = kBillsDir + QStringLiteral("documents/");
    const QJsonObject expected = expectedBills(dir);
    ASSERT_GE(expected.size(), 20) << "documents/expected.json is missing or short";
    const QStringList files = QDir(dir).entryList({"*.pdf", "*.xlsx", "*.txt"}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected fields";
    // No field wrong as certain, no document read as another kind, no line offered ticked that is wrong.
    const Score s = score(readFolder(dir, QString()), Bar{true, true});
    EXPECT_EQ(s.kindsWrong, 0);
    EXPECT_EQ(s.linesBoughtWrongTicked, 0);
}

// Bills whose "₹" Chromium draws from a fallback font, taller and deeper than the figure's, beside a total printed
// larger than its label (tests/fixtures/bills/fallback_rupee, make_fallback_rupee_bills.py there): the total stands
// on its label's row, and every field and line is right.
TEST(SupplierBillCorpus, TotalsBesideAFallbackRupeeAreRead)
{
    const std::vector<Entry> entries = readFolder(kBillsDir + QStringLiteral("fallback_rupee/"), QString());
    ASSERT_EQ(entries.size(), std::size_t(4));
    const Score s = score(entries, Bar{true, true});
    EXPECT_EQ(s.billsRight, s.bills);
    EXPECT_EQ(s.linesRight, s.bills);
}

// Bills kept apart from the reader's making (tests/fixtures/bills/blind, make_blind_bills.py): scored when asked.
TEST(SupplierBillCorpus, BlindBillsAreScoredWhenAsked)
{
    if (!qEnvironmentVariableIsSet("VARNELO_BILLS_BLIND"))
        GTEST_SKIP() << "set VARNELO_BILLS_BLIND=1 to score the blind bills";
    const QString dir = kBillsDir + QStringLiteral("blind/");
    score(readFolder(dir, QString()), Bar{false, false});
}

} // namespace supplier_bill_corpus_test
