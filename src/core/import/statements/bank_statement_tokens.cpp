#include "core/import/statements/bank_statement_tokens.h"

#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Runs of two or more white-space characters become one space.
QString _collapse(const QString &text)
{
    static const QRegularExpression re = stmt::pattern(BANK_WS "{2,}", false);
    QString out = text;
    out.replace(re, QStringLiteral(" "));
    return out;
}

} // namespace

namespace stmt {

QRegularExpression pattern(const char *source, bool caseInsensitive)
{
    return pattern(QString::fromUtf8(source), caseInsensitive);
}

QRegularExpression pattern(const QString &source, bool caseInsensitive)
{
    QRegularExpression re(source, caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

QString currencyMarkBefore()
{
    return currencyMarkPattern() + u'?';
}

QString figureWholePart()
{
    return QStringLiteral("(?:") + groupedFigurePattern() + QStringLiteral("|\\d+)");
}

bool isBlank(QStringView text)
{
    return trimmedImportText(text).isEmpty();
}

QString collapseTrim(const QString &text)
{
    return trimImportText(_collapse(text));
}

Mark markOf(const QString &cell)
{
    QString text = trimImportText(cell).toLower();
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"dr" || text == u"d" || text == u"debit")
        return Mark::Dr;
    if (text == u"cr" || text == u"c" || text == u"credit")
        return Mark::Cr;
    return Mark::None;
}

Mark suffixMark(const QString &cell)
{
    QStringView text = trimmedImportText(cell);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.size() < 2)
        return Mark::None;
    if (text.size() > 2 && text[text.size() - 3].isLetter())
        return Mark::None;
    const QString last = text.right(2).toString().toLower();
    if (last == u"dr")
        return Mark::Dr;
    if (last == u"cr")
        return Mark::Cr;
    return Mark::None;
}

double signedBy(double value, Mark mark)
{
    if (mark == Mark::Dr)
        return -std::abs(value);
    if (mark == Mark::Cr)
        return std::abs(value);
    return value;
}

QString repeatKey(const QDate &date, const QString &narration, const QString &reference, const QStringList &figures)
{
    QString key = date.toString(Qt::ISODate) + u'\x1f' + narration + u'\x1f' + reference;
    for (const QString &figure : figures)
        key += u'\x1f' + trimImportText(figure);
    return key;
}

QString referenceText(const QString &text)
{
    const QString trimmed = trimImportText(text);
    if (!trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'-'; }))
        return {};
    return cutImportedText(trimmed, kMaxImportedReference);
}

QString narrationText(const QString &text)
{
    return cutImportedText(text, kMaxImportedNarration);
}

std::optional<double> importableBalance(const std::optional<double> &balance)
{
    return balance && isImportableAmount(*balance) ? balance : std::nullopt;
}

QString joinPieces(const QStringList &pieces)
{
    QString out;
    for (const QString &raw : pieces) {
        const QString piece = trimImportText(raw);
        if (piece.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = piece;
            continue;
        }
        // A word split after its "-" or "/" ("MAY-" over "2026"); a dash standing alone is no split word, and
        // neither side may be a figure: "500.00-" is an amount with a trailing minus, and a piece that starts with
        // an amount written with a point or a comma does not continue the word before it.
        bool glue = false;
        if (out.endsWith(u'-') || out.endsWith(u'/')) {
            qsizetype start = out.size();
            while (start > 0 && !isImportSpace(out[start - 1]))
                --start;
            qsizetype end = 0;
            while (end < piece.size() && !isImportSpace(piece[end]))
                ++end;
            const QString before = out.sliced(start);
            const QString after = piece.left(end);
            const bool figureAfter = parseAmount(after) && (after.contains(u'.') || after.contains(u','));
            glue = before.size() > 1 && !parseAmount(before) && !figureAfter;
        }
        if (!glue)
            out += u' ';
        out += piece;
    }
    return out;
}

QString cellNarration(const QString &cell)
{
    if (!cell.contains(u'\n') && !cell.contains(u'\r'))
        return trimImportText(cell);
    static const QRegularExpression lineBreak = pattern("\\r\\n|\\r|\\n", false);
    return joinPieces(cell.split(lineBreak));
}

bool namesHeading(Heading kind, const QString &cell)
{
    static const QRegularExpression patterns[kHeadingCount] = {
        pattern("\\b(txn|trans?|transaction|value|posting|book)?\\.?" BANK_WS "*(date|dt)\\b|^date", false),
        pattern("narration|particular|description|\\bdesc\\b|remark|details|transaction" BANK_WS
                "*(detail|remark)|payee",
                false),
        pattern("\\b(chq|cheque|ref(?!und)|utr|instrument|instr\\b)", false),
        pattern("^\\(?(dr|cr|d|c)\\.?" BANK_WS "*[/|\\\\-]?" BANK_WS "*(dr|cr|d|c)\\.?\\)?(" BANK_WS
                "*(ind(icator)?|flag|type|mark))?$",
                false),
        pattern("withdraw|debit|dr\\b|paid" BANK_WS "*out|outflow|\\bwdl\\b", false),
        pattern("deposit|credit|cr\\b|paid" BANK_WS "*in|inflow|\\bdep\\b", false),
        pattern("balance|\\bbal\\b", false),
        pattern("^amount|\\bamount\\b|\\bamt\\b", false),
    };
    return patterns[int(kind)].match(cell).hasMatch();
}

std::optional<Heading> headingOf(const QString &text)
{
    const QString cell = trimImportText(text).toLower();
    if (std::none_of(cell.begin(), cell.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return std::nullopt;
    for (int kind = 0; kind < kHeadingCount; ++kind) {
        if (namesHeading(Heading(kind), cell))
            return Heading(kind);
    }
    return std::nullopt;
}

bool isHeading(const QStringList &cells)
{
    bool date = false;
    bool amount = false;
    for (const QString &cell : cells) {
        const QString text = trimImportText(cell).toLower();
        if (text.isEmpty())
            continue;
        if (parseAmount(text) || parseDateFlexible(text))
            return false;
        if (const std::optional<Heading> kind = headingOf(text)) {
            date = date || *kind == Heading::date;
            amount = amount || *kind == Heading::debit || *kind == Heading::credit || *kind == Heading::amount;
        }
    }
    return date && amount;
}

int dateHeadingRank(const QString &cell)
{
    static const QRegularExpression transaction =
        pattern("\\b(txn|trans?|transaction|posting)\\.?" BANK_WS "*(date|dt)\\b", false);
    static const QRegularExpression value = pattern("\\bval(ue)?\\.?" BANK_WS "*(date|dt)\\b", false);
    if (transaction.match(cell).hasMatch())
        return 2;
    if (value.match(cell).hasMatch())
        return 0;
    return 1;
}

QString letters(const QString &text)
{
    QString out;
    for (QChar c : text.toLower()) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            out += c;
    }
    return out;
}

const QRegularExpression &headingQualifierRe()
{
    static const QRegularExpression re = pattern("^(amt\\.?|amount|\\(?(rs|inr)\\.?\\)?|\\(.*\\))$", true);
    return re;
}

// The heading of a column of the lines' numbers: "S No.", "Sl. No.", "Sr. No.", "Serial Number".
const QRegularExpression &serialHeadingRe()
{
    static const QRegularExpression re = pattern("^(s|sl|sr|serial)\\.?" BANK_WS "*(no|nos|num|number)\\.?$", true);
    return re;
}

// Words that stand in a heading row without naming a column themselves: "Txn" over "Date", "Ref" over "No.".
bool isHeadingFragment(const QString &word)
{
    static const std::set<QString> fragments = {
        "txn",  "tran", "trans", "transaction", "value",   "val",     "posting", "post",
        "book", "no",   "nos",   "number",      "num",     "sl",      "sr",      "serial",
        "s",    "amt",  "inr",   "rs",          "closing", "opening", "running", "available",
        "type", "mode", "id",    "of",          "and",     "in",      "or",      "the"};
    const QString l = letters(word);
    if (l.isEmpty()) // punctuation alone ("/", "-"); never a figure or a date
        return std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    return fragments.contains(l);
}

// The heading words a sheet program may print cut at their cell's edge ("Withdrawal Amo", "Transaction Da",
// "Cheque Numb"), where the next column's heading begins.
const char *const kCuttableHeadingWords[] = {"amount",   "date",       "number",      "balance",     "deposit",
                                             "deposits", "withdrawal", "withdrawals", "debit",       "credit",
                                             "cheque",   "remarks",    "narration",   "particulars", "description",
                                             "details",  "reference",  "transaction", "value"};

// The heading word a word is the start of, cut at its cell's edge: "Amo" and "Amoun" are "amount", "Da" is
// "date"; none for a word that names a heading or a part of one itself, is too short, or starts more than one.
std::optional<QString> cutHeadingWord(const QString &word)
{
    const QString l = letters(word);
    if (l.size() < 2 || l.size() != word.size() || headingOf(word) || isHeadingFragment(word))
        return std::nullopt;
    std::optional<QString> whole;
    for (const char *candidate : kCuttableHeadingWords) {
        const QLatin1StringView full(candidate);
        if (full.size() > l.size() && full.startsWith(l)) {
            if (whole && !full.startsWith(*whole) && !whole->startsWith(full))
                return std::nullopt;
            if (!whole || full.size() < whole->size())
                whole = QString(full);
        }
    }
    return whole;
}

// A heading cell's text with a word cut at its cell's edge written whole, to tell the column it names.
QString wholeHeading(const QString &text)
{
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (const std::optional<QString> whole = cutHeadingWord(word))
            word = *whole;
    }
    return words.join(u' ');
}

// Whether a word of a heading row starts a column's heading of its own: it names one, or is a part of one.
bool startsHeading(const QString &word)
{
    return headingOf(word) || isHeadingFragment(word);
}

} // namespace stmt
