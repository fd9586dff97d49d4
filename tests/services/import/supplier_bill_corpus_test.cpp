// The supplier bill corpus: real-looking bills as invoicing and accounting programs print and export them
// (tests/fixtures/bills, made by make_bills.py there), each read through the same reader the bill capture screen
// uses, field by field against what a person reads on the bill (expected.json beside them). A field is right,
// missing or wrong; a wrong figure given as read with certainty is the fault the review screen cannot show, so
// there must be none, and nine bills in ten must have every field right.
#include "services/import/import_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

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
    if (said.isNull() || uncertain) {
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

Judged judgeText(const CapturedField<QString> &got, const QJsonValue &said, bool uncertain)
{
    return judge<QString>(
        got, said, uncertain, [](const QString &v, const QJsonValue &s) { return v.trimmed() == s.toString(); },
        [](const QString &v) { return u'"' + v + u'"'; });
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

QJsonObject expectedBills()
{
    QFile file(kBillsDir + QStringLiteral("expected.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(SupplierBillCorpus, EveryFieldRightOnNineBillsInTenAndNoneWrongAsCertain)
{
    const QJsonObject expected = expectedBills();
    ASSERT_GE(expected.size(), 25) << "expected.json is missing or short";

    // Every bill in the folder has its expected fields, so that none is left out of the count.
    const QStringList files =
        QDir(kBillsDir).entryList({"*.pdf", "*.xlsx", "*.csv", "*.txt", "*.tsv"}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " has no expected fields";

    const char *const fieldNames[] = {"invoiceNo", "date", "gstin", "taxable", "tax", "total"};
    std::printf("%-32s %-20s %-20s %-20s %-22s %-22s %-22s\n", "bill", "invoice no", "date", "GSTIN", "taxable",
                "tax", "total");
    int billsRight = 0;
    int fieldsRight = 0;
    int fieldsMissing = 0;
    int fieldsWrong = 0;
    int fieldsWrongCertain = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString name = it.key();
        const QJsonObject said = it.value().toObject();
        const QString path = kBillsDir + name;
        ASSERT_TRUE(QFile::exists(path)) << name.toStdString();
        const BillRead read = readBillFile(PickedFile{path, name});
        EXPECT_EQ(read.notice, std::nullopt) << name.toStdString() << ": " << read.notice.value_or("").toStdString();
        const CapturedBill &bill = read.bill;

        QStringList uncertain;
        for (const QJsonValue &field : said.value("uncertain").toArray())
            uncertain << field.toString();
        const auto isUncertain = [&](const char *field) { return uncertain.contains(QLatin1String(field)); };
        const Judged judged[] = {
            judgeText(bill.invoiceNo, said.value("invoiceNo"), isUncertain("invoiceNo")),
            judgeDate(bill.date, said.value("date"), isUncertain("date")),
            judgeText(bill.gstin, said.value("gstin"), isUncertain("gstin")),
            judgeAmount(bill.taxable, said.value("taxable"), isUncertain("taxable")),
            judgeAmount(bill.tax, said.value("tax"), isUncertain("tax")),
            judgeAmount(bill.total, said.value("total"), isUncertain("total")),
        };
        bool allRight = true;
        for (int i = 0; i < 6; ++i) {
            switch (judged[i].verdict) {
            case Verdict::right:
                ++fieldsRight;
                break;
            case Verdict::missing:
                ++fieldsMissing;
                break;
            case Verdict::wrong:
                ++fieldsWrong;
                break;
            case Verdict::wrongCertain:
                ++fieldsWrongCertain;
                ADD_FAILURE() << name.toStdString() << ": " << fieldNames[i] << " read as certain: "
                              << judged[i].cell.toStdString() << "; the bill says "
                              << (said.value(fieldNames[i]).isNull()
                                      ? std::string(isUncertain(fieldNames[i]) ? "it in ways that disagree"
                                                                               : "nothing")
                                      : said.value(fieldNames[i]).toVariant().toString().toStdString());
                break;
            }
            allRight = allRight && judged[i].verdict == Verdict::right;
        }
        billsRight += allRight ? 1 : 0;
        std::printf("%-32s %-20s %-20s %-20s %-22s %-22s %-22s\n", qPrintable(name), qPrintable(judged[0].cell),
                    qPrintable(judged[1].cell), qPrintable(judged[2].cell), qPrintable(judged[3].cell),
                    qPrintable(judged[4].cell), qPrintable(judged[5].cell));
    }
    const int bills = int(expected.size());
    std::printf("%d of %d bills with every field right; fields: %d right, %d missing, %d wrong as a guess, "
                "%d wrong as certain\n",
                billsRight, bills, fieldsRight, fieldsMissing, fieldsWrong, fieldsWrongCertain);
    std::fflush(stdout);

    EXPECT_GE(billsRight * 10, bills * 9) << billsRight << " of " << bills << " bills have every field right";
    EXPECT_EQ(fieldsWrongCertain, 0);
}

} // namespace supplier_bill_corpus_test
