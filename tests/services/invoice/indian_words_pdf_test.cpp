#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"
#include "services/invoice/receipt_pdf.h"
#include "services/invoice/receipt_pdf_worker.h"
#include "services/ledger/ledger_pdf.h"
#include "support/await_future.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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
    QStringLiteral("प्रिंट"), QStringLiteral("क्षेत्र"),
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
    // Telugu (a sign below the last letter of క్షేత్ర stands a 1/64 point past the word's advance)
    QStringLiteral("కృష్ణ"), QStringLiteral("శ్రీనివాస"), QStringLiteral("కొత్త"), QStringLiteral("పెట్టె"),
    QStringLiteral("విజయవాడ"), QStringLiteral("క్షేత్ర"),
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
    bool lines = false;    // gives a row of a table as one line (the others put each cell on a line of its own)
};

const std::vector<Reader> kReaders{
    {"pdftotext", QStringLiteral("pdftotext"), {QStringLiteral("%1"), QStringLiteral("-")}},
    {"pdftotext -raw", QStringLiteral("pdftotext"),
     {QStringLiteral("-raw"), QStringLiteral("%1"), QStringLiteral("-")}, true},
    {"pdftotext -layout", QStringLiteral("pdftotext"),
     {QStringLiteral("-layout"), QStringLiteral("%1"), QStringLiteral("-")}, true},
    {"mutool", QStringLiteral("mutool"),
     {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
      QStringLiteral("-"), QStringLiteral("%1")}},
    // MuPDF's structured text, read as the characters standing on each baseline (_baselines()).
    {"mutool stext", QStringLiteral("mutool"),
     {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("stext"), QStringLiteral("-o"),
      QStringLiteral("-"), QStringLiteral("%1")}, true},
    {"gs txtwrite", QStringLiteral("gs"),
     {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
      QStringLiteral("-sDEVICE=txtwrite"), QStringLiteral("-sOutputFile=-"), QStringLiteral("%1")}, true},
};

// The words a reader found in a file: its text in composed form, split at blanks and the punctuation the layouts
// put between texts.
QSet<QString> _wordsIn(const QString &said)
{
    static const QRegularExpression between(QStringLiteral("[\\s,:;|()\\[\\]]+"));
    const QStringList words = said.split(between, Qt::SkipEmptyParts);
    return QSet<QString>(words.begin(), words.end());
}

QString _unescaped(QString xml)
{
    static const QRegularExpression code(QStringLiteral("&#x([0-9A-Fa-f]+);"));
    for (QRegularExpressionMatch m = code.match(xml); m.hasMatch(); m = code.match(xml, m.capturedStart())) {
        const char32_t c = char32_t(m.captured(1).toUInt(nullptr, 16));
        xml.replace(m.capturedStart(), m.capturedLength(), QString::fromUcs4(&c, 1));
    }
    return xml.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// MuPDF's structured text as one line for each baseline of a page: the characters standing on it, in the order it
// gives them, with a blank where one stands apart from the one before (between a table's cells); a baseline a little
// off its row's makes a line of its own.
QString _baselines(const QString &stext)
{
    static const QRegularExpression item(QStringLiteral(
        "<page |<char quad=\"[-0-9.]+ [-0-9.]+ ([-0-9.]+) [^\"]*\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]* "
        "c=\"([^\"]*)\""));
    struct Line
    {
        QString key; // the page and the baseline
        QString text;
        double right = 0; // where its last character ends
    };
    std::vector<Line> lines;
    int page = 0;
    for (auto it = item.globalMatch(stext); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        const QString key = QString::number(page) + QLatin1Char('/') + m.captured(3);
        auto found = std::find_if(lines.begin(), lines.end(), [&](const Line &line) { return line.key == key; });
        const double x = m.captured(2).toDouble();
        if (found == lines.end())
            found = lines.insert(lines.end(), {key, QString(), x});
        if (std::abs(x - found->right) > 1.0)
            found->text += QLatin1Char(' ');
        found->text += _unescaped(m.captured(4));
        found->right = m.captured(1).toDouble();
    }
    QStringList out;
    for (const Line &line : lines)
        out << line.text;
    return out.join(QLatin1Char('\n'));
}

// What one reader read from one file, in composed form.
struct Reading
{
    const Reader *reader;
    size_t file;
    QString said;
};

// Every reader installed on every PDF, side by side (Ghostscript takes about a second to start).
std::vector<Reading> _readAll(const std::vector<std::pair<QString, QByteArray>> &pdfs)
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
    std::vector<Reading> readings;
    for (Run &run : runs) {
        QProcess &process = *run.process;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << pdfs[run.file].first.toStdString() << ", " << run.reader->name
                          << " failed: " << process.readAllStandardError().toStdString();
            continue;
        }
        QString said = QString::fromUtf8(process.readAllStandardOutput());
        if (QString(run.reader->name) == QStringLiteral("mutool stext"))
            said = _baselines(said);
        readings.push_back({run.reader, run.file, said.normalized(QString::NormalizationForm_C)});
    }
    return readings;
}

// Every word a file holds (kWords, or the words of the phrases it names) in every reading of it, and none read apart
// anywhere (a blank inside it, as where a sign is read after the space that follows its word).
void _expectEveryWordWhole(const std::vector<std::pair<QString, QByteArray>> &pdfs,
                           const std::vector<Reading> &readings, const std::map<size_t, QStringList> &only = {})
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const Reading &reading : readings) {
        SCOPED_TRACE(pdfs[reading.file].first.toStdString() + ", " + reading.reader->name);
        const QSet<QString> read = _wordsIn(reading.said);
        const QString flat = QString(reading.said).replace(blanks, QStringLiteral(" "));
        const auto some = only.find(reading.file);
        const QStringList words =
            some == only.end() ? kWords : some->second.join(QLatin1Char(' ')).split(QLatin1Char(' '));
        QStringList broken;
        for (const QString &word : words) {
            const QString whole = word.normalized(QString::NormalizationForm_C);
            bool apart = false;
            for (qsizetype at = 1; at < whole.size() && !apart; ++at)
                apart = flat.contains(whole.left(at) + QLatin1Char(' ') + whole.mid(at));
            if (!read.contains(whole) || apart)
                broken << word;
        }
        EXPECT_TRUE(broken.isEmpty()) << "not read whole: " << broken.join(QLatin1Char(' ')).toStdString()
                                      << "\n--- read:\n"
                                      << reading.said.toStdString();
    }
}

// A text and the Latin text of its row, which stand on one line.
struct OnItsRow
{
    QString row;
    QString text;
};

// In every reader that gives a table's row as one line, each text stands on a line with its row's Latin text.
void _expectOnTheirRows(const std::vector<std::pair<QString, QByteArray>> &pdfs, const std::vector<Reading> &readings,
                        size_t file, const std::vector<OnItsRow> &rows)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const Reading &reading : readings) {
        if (reading.file != file || !reading.reader->lines)
            continue;
        SCOPED_TRACE(pdfs[file].first.toStdString() + ", " + reading.reader->name);
        QStringList lines = reading.said.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.replace(blanks, QStringLiteral(" ")).trimmed();
        for (const OnItsRow &row : rows) {
            const QString text = row.text.normalized(QString::NormalizationForm_C);
            const bool together = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.contains(text) && line.contains(row.row);
            });
            EXPECT_TRUE(together) << row.text.toStdString() << " not on the line of " << row.row.toStdString()
                                  << "\n--- read:\n"
                                  << reading.said.toStdString();
        }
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

// An invoice in each layout whose seller, party, address, items, descriptions and notes are words of nine scripts, a
// ledger of them, a book of ledgers each titled by them (the business's name in bold above, the ledger's name in bold
// under it) and a receipt whose party and "Towards" are them: every word reads back whole and in typed order in
// pdftotext (as it is, -raw and -layout), MuPDF (its text and its structured text) and Ghostscript; in the readers that
// give a table's row as one line, a ledger's particulars, a compact item and the receipt's lines stand on their rows'
// lines.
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
    std::vector<OnItsRow> items;
    for (qsizetype i = 6; i < phrases.size(); ++i) {
        // An item named by a phrase's first half, described by its second.
        const QStringList words = phrases[i].split(QLatin1Char(' '));
        const QString name = QStringList(words.mid(0, 2)).join(QLatin1Char(' '));
        ItemsChanges item;
        item.hsnCode = QStringLiteral("6205");
        books.line(sale, {.itemId = books.item(name, item),
                          .description = QStringList(words.mid(2)).join(QLatin1Char(' '))});
        items.push_back({QStringLiteral("1.00 PCS"), name});
    }
    std::vector<std::pair<QString, QByteArray>> pdfs;
    for (const QString &layout : {QStringLiteral("classic"), QStringLiteral("modern"), QStringLiteral("compact"),
                                 QStringLiteral("size_matrix")})
        pdfs.emplace_back(QStringLiteral("invoice, ") + layout, books.pdf(sale, layout));
    const size_t compact = 2;

    // A ledger whose business, account and every row's particulars are the words.
    AccountLedger ledger;
    ledger.type = AccountType::asset;
    double balance = 0;
    std::vector<OnItsRow> rows;
    for (const QString &phrase : _phrases(3)) {
        LedgerRow r;
        r.date = QDateTime(QDate(2024, 5, 5), QTime(11, 0));
        r.particulars = phrase;
        r.reference = QStringLiteral("Sale #%1").arg(ledger.rows.size() + 1);
        r.debit = 1200;
        balance += r.debit;
        r.balance = balance;
        ledger.rows.push_back(r);
        rows.push_back({QStringLiteral("05 May 2024"), phrase});
        rows.push_back({r.reference, phrase});
    }
    ledger.closingBalance = balance;
    const QDateTime from(QDate(2024, 4, 1), QTime(0, 0)), to(QDate(2025, 4, 1), QTime(0, 0));
    LedgerLetterhead letterhead;
    letterhead.businessName = phrases.value(0);
    letterhead.address = phrases.value(1);
    pdfs.emplace_back(QStringLiteral("ledger"),
                      renderLedgerPdf(letterhead, ledger, phrases.value(2), phrases.value(3), {}, from, to));
    const size_t ledgerFile = pdfs.size() - 1;

    // A book of ledgers, each titled by a phrase, its business named by the next: every word in bold, large; and
    // క్షేత్ర with a space after it in both.
    printing::FlowDocument book;
    AccountLedger one;
    one.type = AccountType::asset;
    QStringList titles = phrases;
    titles << QStringLiteral("క్షేత్ర శ్రీనివాస");
    for (qsizetype i = 0; i < titles.size(); ++i) {
        LedgerLetterhead head;
        head.businessName = titles[(i + 1) % titles.size()];
        book.blocks.push_back(printing::pageBreak());
        for (printing::BlockPtr &block : ledgerPageSection(head, from, to, std::nullopt, one, titles[i], {}))
            book.blocks.push_back(std::move(block));
    }
    pdfs.emplace_back(QStringLiteral("ledger titles"), printing::renderPdf(book));

    // A receipt from a party named by a phrase, towards another.
    VouchersChanges money = VouchersChanges::insert("payment_in", 3, QDateTime(QDate(2025, 4, 5), QTime(11, 0)), 500);
    money.partyId = party;
    money.notes = phrases.value(7);
    const int64_t receipt = books.run([&](sql::Executor &ex) { return books.db().vouchers().insert(ex, money); });
    pdfs.emplace_back(QStringLiteral("receipt"),
                      testsupport::awaitFuture(buildReceiptPdf(books.db(), books.settings(), receipt), 60000));
    const size_t receiptFile = pdfs.size() - 1;

    const std::vector<Reading> readings = _readAll(pdfs);
    _expectEveryWordWhole(pdfs, readings,
                          {{receiptFile, {phrases.value(0), phrases.value(1), phrases.value(2), phrases.value(7)}}});
    _expectOnTheirRows(pdfs, readings, ledgerFile, rows);
    _expectOnTheirRows(pdfs, readings, compact, items);
    _expectOnTheirRows(pdfs, readings, receiptFile,
                       {{QStringLiteral("Received from"), phrases.value(2)},
                        {QStringLiteral("Towards"), phrases.value(7)}});
    if (const QString missing = _missingReaders(); !missing.isEmpty())
        GTEST_SKIP() << "not installed, not read: " << missing.toStdString();
}

} // namespace indian_words_pdf_test
