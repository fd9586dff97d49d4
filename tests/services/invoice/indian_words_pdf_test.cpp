#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"
#include "services/ledger/ledger_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace indian_words_pdf_test {

using testsupport::InvoiceBooks;
using testsupport::PdfProbe;

namespace {

// Words people print (names, towns, items) in nine scripts, with vowel signs drawn before their letter (pre-base),
// under it or over it, two-part vowel signs, conjuncts, reph, nukta and chillu: each must read back whole and in
// the order it was typed.
const QStringList kWords{
    // Devanagari
    QStringLiteral("कृष्ण"), QStringLiteral("कुर्ता"), QStringLiteral("दुर्गा"), QStringLiteral("कालबादेवी"),
    QStringLiteral("के"), QStringLiteral("ज़्यादा"), QStringLiteral("किराना"), QStringLiteral("शर्मा"),
    QStringLiteral("प्रिंट"),
    // Bengali
    QStringLiteral("দুর্গা"), QStringLiteral("ভাণ্ডার"), QStringLiteral("কিশোর"), QStringLiteral("লক্ষ্মী"),
    QStringLiteral("মেলা"), QStringLiteral("কৌশিক"), QStringLiteral("রাস্তা"),
    // Gujarati
    QStringLiteral("રેશમ"), QStringLiteral("કૃષ્ણ"), QStringLiteral("ગુજરાત"), QStringLiteral("પ્રિયા"),
    QStringLiteral("ધર્મેશ"),
    // Gurmukhi
    QStringLiteral("ਕਿਰਪਾ"), QStringLiteral("ਖ਼ਾਲਸਾ"), QStringLiteral("ਪ੍ਰੀਤ"), QStringLiteral("ਗੁਰੂ"),
    QStringLiteral("ਸਿੰਘ"),
    // Oriya
    QStringLiteral("ଭୁବନେଶ୍ୱର"), QStringLiteral("ଓଡ଼ିଶା"), QStringLiteral("କୃଷ୍ଣ"), QStringLiteral("ମେଳା"),
    QStringLiteral("କୌଶଲ"), QStringLiteral("ପୁରୀ"),
    // Tamil
    QStringLiteral("கிருஷ்ணா"), QStringLiteral("தெரு"), QStringLiteral("கோயில்"), QStringLiteral("ஸ்ரீ"),
    QStringLiteral("சென்னை"),
    // Telugu
    QStringLiteral("కృష్ణ"), QStringLiteral("శ్రీనివాస"), QStringLiteral("కొత్త"), QStringLiteral("పెట్టె"),
    QStringLiteral("విజయవాడ"),
    // Kannada
    QStringLiteral("ಕೃಷ್ಣ"), QStringLiteral("ಬೆಂಗಳೂರು"), QStringLiteral("ಶ್ರೀ"), QStringLiteral("ಕೊಡಗು"),
    QStringLiteral("ಮೈಸೂರು"),
    // Malayalam
    QStringLiteral("കൃഷ്ണ"), QStringLiteral("കേരളം"), QStringLiteral("കൊച്ചി"), QStringLiteral("ശ്രീ"),
    QStringLiteral("തൃശ്ശൂർ"), QStringLiteral("പട്ടു"),
};

// The words in groups of a few, as names, addresses and items hold them.
QStringList _phrases(int perPhrase)
{
    QStringList phrases;
    for (qsizetype i = 0; i < kWords.size(); i += perPhrase)
        phrases << QStringList(kWords.mid(i, perPhrase)).join(QLatin1Char(' '));
    return phrases;
}

struct Reader
{
    const char *name;
    QString program;
    QStringList arguments; // "%1" stands for the PDF's path
};

const std::vector<Reader> kReaders{
    {"pdftotext", QStringLiteral("pdftotext"), {QStringLiteral("%1"), QStringLiteral("-")}},
    {"pdftotext -raw", QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("%1"), QStringLiteral("-")}},
    {"pdftotext -layout", QStringLiteral("pdftotext"),
     {QStringLiteral("-layout"), QStringLiteral("%1"), QStringLiteral("-")}},
    {"mutool", QStringLiteral("mutool"),
     {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
      QStringLiteral("-"), QStringLiteral("%1")}},
    {"gs txtwrite", QStringLiteral("gs"),
     {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
      QStringLiteral("-sDEVICE=txtwrite"), QStringLiteral("-sOutputFile=-"), QStringLiteral("%1")}},
};

// The words a reader found in a file: its text in composed form, split at blanks and the punctuation the layouts
// put between texts.
QSet<QString> _wordsIn(const QString &said)
{
    static const QRegularExpression between(QStringLiteral("[\\s,:;|()\\[\\]]+"));
    const QStringList words = said.split(between, Qt::SkipEmptyParts);
    return QSet<QString>(words.begin(), words.end());
}

// Every word of kWords in every PDF, in every reader installed. The readers run side by side (Ghostscript takes
// about a second to start).
void _expectEveryWordWhole(const std::vector<std::pair<QString, QByteArray>> &pdfs)
{
    std::vector<std::unique_ptr<PdfProbe>> files;
    for (const auto &[what, bytes] : pdfs)
        files.push_back(std::make_unique<PdfProbe>(bytes));
    struct Run
    {
        const Reader *reader;
        size_t file;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> runs;
    for (const Reader &reader : kReaders) {
        if (QStandardPaths::findExecutable(reader.program).isEmpty())
            continue; // the other readers still run; the test says which it skipped
        for (size_t f = 0; f < files.size(); ++f) {
            QStringList arguments = reader.arguments;
            arguments.replaceInStrings(QStringLiteral("%1"), files[f]->path());
            runs.push_back({&reader, f, std::make_unique<QProcess>()});
            runs.back().process->start(reader.program, arguments);
        }
    }
    for (Run &run : runs) {
        SCOPED_TRACE(pdfs[run.file].first.toStdString() + ", " + run.reader->name);
        QProcess &process = *run.process;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << run.reader->name << " failed: " << process.readAllStandardError().toStdString();
            continue;
        }
        const QString said = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_C);
        const QSet<QString> read = _wordsIn(said);
        QStringList broken;
        for (const QString &word : kWords) {
            if (!read.contains(word.normalized(QString::NormalizationForm_C)))
                broken << word;
        }
        EXPECT_TRUE(broken.isEmpty()) << "not read whole: " << broken.join(QLatin1Char(' ')).toStdString()
                                      << "\n--- read:\n"
                                      << said.toStdString();
    }
}

QString _missingReaders()
{
    QStringList missing;
    for (const Reader &reader : kReaders) {
        if (QStandardPaths::findExecutable(reader.program).isEmpty() && !missing.contains(reader.program))
            missing << reader.program;
    }
    return missing.join(QStringLiteral(", "));
}

} // namespace

// An invoice in each layout whose seller, party, address, items, descriptions and notes are words of nine scripts,
// and a ledger of them: every word reads back whole and in typed order in pdftotext (as it is, -raw and
// -layout), MuPDF and Ghostscript.
TEST(IndianWordsPdf, EveryWordReadsBackWholeInEveryReader)
{
    InvoiceBooks books;
    const QStringList phrases = _phrases(4);
    books.setting("business_name", phrases.value(0));
    books.setting("address", phrases.value(1));
    PartiesChanges p;
    p.stateCode = QStringLiteral("29");
    p.address = phrases.value(3) + QStringLiteral(", ") + phrases.value(4);
    const int64_t party = books.party(phrases.value(2), p);
    VouchersChanges v;
    v.partyId = party;
    v.notes = phrases.value(5);
    v.subtotal = 100.0 * (phrases.size() - 6);
    v.taxAmount = 18.0 * (phrases.size() - 6);
    v.total = 118.0 * (phrases.size() - 6);
    const int64_t sale = books.voucher(QStringLiteral("sale"), v);
    for (qsizetype i = 6; i < phrases.size(); ++i) {
        // An item named by a phrase's first half, described by its second.
        const QStringList words = phrases[i].split(QLatin1Char(' '));
        ItemsChanges item;
        item.hsnCode = QStringLiteral("6205");
        books.line(sale, {.itemId = books.item(QStringList(words.mid(0, 2)).join(QLatin1Char(' ')), item),
                          .description = QStringList(words.mid(2)).join(QLatin1Char(' '))});
    }
    std::vector<std::pair<QString, QByteArray>> pdfs;
    for (const QString &layout : {QStringLiteral("classic"), QStringLiteral("modern"), QStringLiteral("compact"),
                                 QStringLiteral("size_matrix")})
        pdfs.emplace_back(QStringLiteral("invoice, ") + layout, books.pdf(sale, layout));

    // A ledger whose business, account and every row's particulars are the words.
    AccountLedger ledger;
    ledger.type = AccountType::asset;
    double balance = 0;
    for (const QString &phrase : _phrases(3)) {
        LedgerRow r;
        r.date = QDateTime(QDate(2024, 5, 5), QTime(11, 0));
        r.particulars = phrase;
        r.reference = QStringLiteral("Sale #7");
        r.debit = 1200;
        balance += r.debit;
        r.balance = balance;
        ledger.rows.push_back(r);
    }
    ledger.closingBalance = balance;
    LedgerLetterhead letterhead;
    letterhead.businessName = phrases.value(0);
    letterhead.address = phrases.value(1);
    pdfs.emplace_back(QStringLiteral("ledger"),
                      renderLedgerPdf(letterhead, ledger, phrases.value(2), phrases.value(3), {},
                                      QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                                      QDateTime(QDate(2025, 4, 1), QTime(0, 0))));

    _expectEveryWordWhole(pdfs);
    if (const QString missing = _missingReaders(); !missing.isEmpty())
        GTEST_SKIP() << "not installed, not read: " << missing.toStdString();
}

} // namespace indian_words_pdf_test
