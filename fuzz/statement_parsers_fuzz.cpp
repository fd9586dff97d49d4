// Fuzzes the bank statement readings with one input read four ways: as a delimited grid for column detection
// and row parsing (with the detected layout and with one made from the first bytes), as text lines for the
// line reading, as positioned words for the positional reading (a line "y x words..." places its words, a
// form feed starts a page), and as JSON for a stored layout. Only fromJson's declared type error may escape;
// every line read has a non-zero amount within the largest amount, texts within their lengths and its source
// number, and every number the result lists (skipped, row errors, guessed, against the balance, breaks) names a
// row or line of the input.
#include "core/import/statements/bank_statement_parser.h"
#include "core/import/tables/table_reader.h"

#include "fuzz_support.h"

#include <cmath>

namespace {

// sourceLines: the rows or lines of the input the numbers name; saysWhy: a reading of text lines or of positioned
// words, which also says in words why a line with a date or figures was left out.
void checkResult(const StatementParseResult &result, qsizetype sourceLines, bool saysWhy = false)
{
    for (const BankRow &row : result.rows) {
        FUZZ_CHECK(isImportableAmount(row.amount));
        FUZZ_CHECK(row.amount != 0 && row.amount == r2(row.amount));
        FUZZ_CHECK(row.date.isValid());
        FUZZ_CHECK(!row.balance || isImportableAmount(*row.balance));
        FUZZ_CHECK(row.narration.size() <= kMaxImportedNarration);
        FUZZ_CHECK(row.reference.size() <= kMaxImportedReference);
        (void)row.fingerprint();
    }
    const auto names = [&](int number) { return number >= 1 && number <= sourceLines; };
    // Every line read has its source number, in source order.
    FUZZ_CHECK(result.lineNumbers.size() == result.rows.size());
    for (qsizetype i = 0; i < result.lineNumbers.size(); ++i) {
        FUZZ_CHECK(names(result.lineNumbers[i]));
        FUZZ_CHECK(i == 0 || result.lineNumbers[i - 1] < result.lineNumbers[i]);
    }
    for (int number : result.skipped)
        FUZZ_CHECK(names(number));
    for (const StatementRowError &error : result.rowErrors) {
        FUZZ_CHECK(names(error.number));
        FUZZ_CHECK(result.skipped.contains(error.number));
        FUZZ_CHECK(error.text.startsWith(u"Amount too large: ") ||
                   (saysWhy && (error.text.startsWith(u"The line ") || error.text.startsWith(u"The row dated ")) &&
                    error.text.endsWith(u"it is left out.")));
    }
    FUZZ_CHECK(result.guessedSigns == result.guessedLines.size());
    for (int number : result.guessedLines)
        FUZZ_CHECK(result.lineNumbers.contains(number));
    FUZZ_CHECK(result.repeatedLines >= 0 && result.againstBalance.size() <= result.rows.size());
    for (int number : result.againstBalance)
        FUZZ_CHECK(result.lineNumbers.contains(number) && !result.guessedLines.contains(number));
    // A break lies between two rows of the source, the upper first; a side with an amount is a line read.
    for (const BalanceBreak &b : result.balanceBreaks) {
        FUZZ_CHECK(names(b.above.number) && names(b.below.number) && b.above.number < b.below.number);
        for (const BalanceBreak::Side &side : {b.above, b.below})
            FUZZ_CHECK(!side.amount || result.lineNumbers.contains(side.number));
    }
    FUZZ_CHECK(statementRichness(result) >= 0 && statementRichness(result) <= 2 * result.rows.size());
    FUZZ_CHECK(balanceChainScore(result) >= 0 && balanceChainScore(result) <= result.rows.size());
}

// Pages of words: a form feed starts a page; a line beginning with two numbers places its words from x at y,
// each word 4.2 units a character and one character apart, as the PDF reader estimates them; other lines
// stand 12 units apart down the page from x 30.
QList<QList<PositionedWord>> wordPages(const QString &text)
{
    QList<QList<PositionedWord>> pages;
    for (const QString &pageText : text.split(u'\f')) {
        QList<PositionedWord> words;
        const QStringList lines = pageText.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList tokens = lines[i].split(u' ', Qt::SkipEmptyParts);
            double y = 800 - 12 * double(i);
            double x = 30;
            bool yOk = false;
            bool xOk = false;
            if (tokens.size() >= 2) {
                const double readY = tokens[0].toDouble(&yOk);
                const double readX = tokens[1].toDouble(&xOk);
                if (yOk && xOk) {
                    y = readY;
                    x = readX;
                    tokens.remove(0, 2);
                }
            }
            for (const QString &token : tokens) {
                const double right = x + 4.2 * double(token.size());
                words.append(PositionedWord{token, x, right, y});
                x = right + 4.2;
            }
        }
        pages.append(words);
    }
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString text = QString::fromUtf8(bytes);

    const QList<QStringList> grid = parseDelimited(text);
    if (const std::optional<BankColumnMap> layout = detectColumns(grid)) {
        FUZZ_CHECK(layout->date >= 0);
        FUZZ_CHECK(layout->headerRow >= -1 && layout->headerRow < grid.size());
        checkResult(parseRows(grid, *layout), grid.size());
    }
    if (size >= 10) {
        const auto at = [&](int i) { return int(static_cast<int8_t>(data[i])); };
        const BankColumnMap made{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), (data[8] & 1) != 0,
                                 at(9) % 8, at(8) % 8};
        checkResult(parseRows(grid, made), grid.size());
    }

    if (const auto read = parseStatementText(text)) {
        FUZZ_CHECK(!read->rows.isEmpty());
        checkResult(*read, text.count(u'\n') + 1, true);
    }
    const QList<QList<PositionedWord>> pages = wordPages(text);
    if (const auto read = parseStatementPositional(pages)) {
        FUZZ_CHECK(!read->rows.isEmpty());
        qsizetype words = 0;
        for (const QList<PositionedWord> &page : pages)
            words += page.size();
        checkResult(*read, words, true);
    }

    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                                      nullptr, false);
    if (!json.is_discarded()) {
        try {
            const BankColumnMap layout = BankColumnMap::fromJson(json);
            FUZZ_CHECK(BankColumnMap::fromJson(layout.toJson()) == layout);
        } catch (const BankColumnMapTypeError &) {
        }
    }
    return 0;
}
