#include "core/import/statements/bank_statement_positional.h"

// What a word of a statement PDF is (a figure, a mark, a date) and which words stand on one row of print; the
// heading words are bank_statement_tokens.h's.

namespace stmt::positional {

// A figure as a column of figures prints it: its paise after a point, perhaps grouped, bracketed or with a minus, a
// Dr or Cr after it, and a currency mark stuck before it ("₹1,250.00", "Rs.1,250.00", "INR1,250.00"), which
// parseAmount drops.
const QRegularExpression &_figureRe()
{
    static const QRegularExpression re =
        stmt::pattern(u'^' + stmt::currencyMarkBefore() + "\\(?-?" + stmt::figureWholePart() +
                          "\\.\\d{2}\\)?-?(" BANK_WS "?(cr|dr)\\.?)?$",
                      true);
    return re;
}

const QRegularExpression &_markRe()
{
    static const QRegularExpression re = stmt::pattern("^\\(?(cr|dr)\\.?\\)?$", true);
    return re;
}

const QRegularExpression &_wholeNumberRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{1,6}$", false);
    return re;
}

// A whole date as statements print one: 03/04/2024, 2024-04-03, 3 Apr 2024, 03-Apr-24, Apr 3, 2024.
const QRegularExpression &_wholeDateRe()
{
    static const QRegularExpression re =
        stmt::pattern("^(\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4}|\\d{4}-\\d{1,2}-\\d{1,2}|\\d{1,2}(st|nd|rd|th)?[-/." BANK_WS
                      "]*[A-Za-z]{3,9}\\.?[-/.,'" BANK_WS "]*\\d{2,4}|[A-Za-z]{3,9}\\.?[-/." BANK_WS
                      "]+\\d{1,2}(st|nd|rd|th)?[-/.,'" BANK_WS "]+\\d{2,4})$",
                      false);
    return re;
}

// The start of a date that may go on in the row of print below: a day, with or without its month.
const QRegularExpression &_dateStartRe()
{
    static const QRegularExpression re =
        stmt::pattern("^(\\d{1,2}([-/.]|" BANK_WS "|$)|\\d{4}-|[A-Za-z]{3,9}\\.?[-/." BANK_WS "]+\\d{1,2}\\b)", false);
    return re;
}

// What a date wrapped in its cell goes on with: its month, its year, or both.
const QRegularExpression &_dateRestRe()
{
    static const QRegularExpression re = stmt::pattern(
        "^([-/.']?[A-Za-z]{3,9}\\.?([-/.,'" BANK_WS "]*\\d{2,4})?|[-/.']?\\d{2,4}|[-/.]\\d{1,2}[-/.]\\d{2,4})$", false);
    return re;
}

// A date with text stuck to it: 03/04/2024NEFT.
const QRegularExpression &_dateGluedRe()
{
    static const QRegularExpression re = stmt::pattern("^(\\d{2}[/-]\\d{2}[/-]\\d{2,4})([A-Za-z]\\S*)$", false);
    return re;
}

const QRegularExpression &_noiseRe()
{
    static const QRegularExpression re = stmt::pattern(
        "PAGE" BANK_WS "*TOTAL|PAGE" BANK_WS "+\\d+" BANK_WS "+OF" BANK_WS "+\\d+|PAGE" BANK_WS "+\\d+" BANK_WS
        "*$|VISIT" BANK_WS "+US" BANK_WS "+AT|CUSTOMER" BANK_WS "+CARE|TOLL" BANK_WS "+FREE|BROUGHT" BANK_WS
        "+FORWARD|CARRIED" BANK_WS "+FORWARD|B/?F" BANK_WS "*:|C/?F" BANK_WS "*:|TOTAL" BANK_WS "*\\(|END" BANK_WS
        "+OF" BANK_WS "+REPORT|HTTPS?://|^\\d{2}[-/]\\d{2}[-/]\\d{4}" BANK_WS "+\\d{2}:\\d{2}(:\\d{2})?" BANK_WS,
        false);
    return re;
}

const char *const kNoisePhrases[] = {"OPENING BALANCE", "CLOSING BALANCE", "STATEMENT OF",
                                     "ACCOUNT SUMMARY", "GRAND TOTAL",     "SUB TOTAL"};

// A row of print's words with the words that run two columns' headings together split where the second begins
// ("AmoDeposit", "No.Txn", "NumbTransaction": a small letter, a point or a bracket, then a capital that starts a
// heading word). Each part stands where its glyphs do: where one cell's text was cut, the next's begins.
QList<PositionedWord> _splitRunTogether(const QList<PositionedWord> &words)
{
    QList<PositionedWord> out;
    out.reserve(words.size());
    for (const PositionedWord &word : words) {
        PositionedWord rest = word;
        for (qsizetype i = 1; i < rest.text.size(); ++i) {
            const QChar before = rest.text[i - 1];
            const QChar here = rest.text[i];
            if (!(here.unicode() >= u'A' && here.unicode() <= u'Z') ||
                !((before.unicode() >= u'a' && before.unicode() <= u'z') || before == u'.' || before == u')'))
                continue;
            qsizetype end = i + 1;
            while (end < rest.text.size() && rest.text[end].isLetter())
                ++end;
            if (!stmt::startsHeading(rest.text.mid(i, end - i)))
                continue;
            auto [head, tail] = partWord(rest, i);
            out.append(std::move(head));
            rest = std::move(tail);
            i = 0;
        }
        out.append(rest);
    }
    // A word cut at its cell's edge may print past it, over the start of the next heading: it ends where that
    // begins.
    std::stable_sort(out.begin(), out.end(),
                     [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    for (qsizetype k = 0; k + 1 < out.size(); ++k) {
        PositionedWord &a = out[k];
        const PositionedWord &b = out[k + 1];
        if (b.left < a.right && b.left > a.left && !b.text.isEmpty() && b.text.front().isUpper() &&
            stmt::startsHeading(b.text))
            a.right = b.left;
    }
    return out;
}

bool _isFigure(const QString &text)
{
    // Every figure has its paise after a point: most words have none, and need no pattern.
    return text.contains(u'.') && _figureRe().match(text).hasMatch();
}

bool _isMark(const QString &text)
{
    return _markRe().match(text).hasMatch();
}

bool _finite(const PositionedWord &w)
{
    return std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.y);
}

// ---------------------------------------------------------------------------------------------------------------
// Rows of print

// Each line's words split where their baselines part by more than kBaselineGap: the words of one row of print
// stand on one baseline (within a little), while a sheet's cell whose wrapped text runs up over the row above
// prints its lines a little off that row's baseline.
QList<Line> _splitBaselines(const QList<Line> &lines)
{
    QList<Line> out;
    out.reserve(lines.size());
    for (const Line &line : lines) {
        QList<PositionedWord> words = line.words;
        std::stable_sort(words.begin(), words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.y > b.y; });
        qsizetype start = 0;
        for (qsizetype k = 1; k <= words.size(); ++k) {
            if (k < words.size() && words[k - 1].y - words[k].y <= kBaselineGap)
                continue;
            if (start == 0 && k == words.size()) {
                out.append(line);
                break;
            }
            Line part{words[start].y, words.mid(start, k - start), 0};
            out.append(part);
            start = k;
        }
    }
    return out;
}

// The page's rows of print (page_rows.h), top first, each left to right, parted where its words' baselines part
// (_splitBaselines).
QList<Line> _groupLines(const QList<PositionedWord> &words)
{
    QList<Line> lines;
    for (const PageRow &row : pageRows(words)) {
        Line line{row.y, {}, 0};
        line.words.reserve(row.words.size());
        for (qsizetype k : row.words)
            line.words.append(words[k]);
        lines.append(std::move(line));
    }
    lines = _splitBaselines(lines);
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.y > b.y; });
    for (Line &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    }
    return lines;
}

QString _textOf(const QList<PositionedWord> &words)
{
    QStringList texts;
    for (const PositionedWord &w : words)
        texts.append(w.text);
    return texts.join(u' ');
}

bool _isNoise(const QString &text)
{
    const QString upper = text.toUpper();
    for (const char *phrase : kNoisePhrases) {
        if (upper.contains(QLatin1StringView(phrase)))
            return true;
    }
    return _noiseRe().match(upper).hasMatch();
}

// Whether a row of print heads a statement's summary (stmt::isSummaryHeading): its words hold no digit, name two of a
// summary's figures or more, and name no heading of the lines' columns.
bool _isSummaryHeadingLine(const Line &line)
{
    // Two names take two words; most rows of print hold a figure or a date, and are none.
    if (line.words.size() < 2 || std::any_of(line.words.begin(), line.words.end(), [](const PositionedWord &w) {
            return std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isDigit(); });
        }))
        return false;
    QStringList words;
    for (const PositionedWord &w : line.words)
        words.append(w.text);
    return stmt::summaryNames(words.join(u' ')) >= 2 && !stmt::isHeading(words);
}

// ---------------------------------------------------------------------------------------------------------------
} // namespace stmt::positional
