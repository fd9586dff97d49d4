#include "core/import/bank_statement_parser.h"

#include "core/import/bank_statement_lines.h"
#include "core/import/bank_statement_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <utility>

// The positional reading of a PDF statement's words: the columns are found from where the header words stand
// (withdrawal, deposit, balance, narration, reference, date), then each page's lines are read by those
// positions; a line that starts with a date is a transaction, the lines near it continue it.

namespace {

// Words within this distance of the anchor's y belong to the header row.
constexpr double kPosHeaderRowTolerance = 3;
// A qualifier word ("Amt.", "(INR)") extends a header's right edge when it starts this close to it.
constexpr double kPosQualifierGap = 12;
// Column positions assumed when the header names no narration or date.
constexpr double kPosDefaultNarrationX = 70;
constexpr double kPosDefaultDateX = 25;
// Where the text columns end, left of the debit header's right edge: with the reference left of the
// narration, and without any reference header.
constexpr double kPosTextLimitWithReferenceLeft = 25;
constexpr double kPosTextLimitWithoutReference = 120;
// Words within this distance of each other's y form one line.
constexpr double kPosLineTolerance = 2.5;
// A word this far left of the narration column still belongs to a reference column left of it.
constexpr double kPosReferenceSlack = 2;
// A reference-like word right of the text limit is a reference only this far left of the debit edge.
constexpr double kPosReferenceBeforeDebit = 60;
// A continuation line further than this from every date line of its page belongs to none.
constexpr double kPosContinuationDistance = 15;
// A continuation line's narration starts at least this far right of the date column ...
constexpr double kPosContinuationIndent = 30 - 25;
// ... and its words may reach this far past the text limit.
constexpr double kPosContinuationOverhang = 20;
// The lines of a wrapped narration start this close to one another's x.
constexpr double kPosWrapAlignment = 2;

const QRegularExpression &_posAmtRe()
{
    static const QRegularExpression re =
        stmt::pattern("^-?\\d{1,3}(,\\d{2,3})*\\.\\d{2}(cr|dr)?$|^-?\\d+\\.\\d{2}(cr|dr)?$", true);
    return re;
}

const QRegularExpression &_posQualifier()
{
    static const QRegularExpression re = stmt::pattern("^(amt\\.?|amount|\\(?(rs|inr)\\.?\\)?|\\(.*\\))$", true);
    return re;
}

const QRegularExpression &_posRefLike()
{
    static const QRegularExpression re = stmt::pattern("^[A-Za-z0-9./-]{5,}$", false);
    return re;
}

const QRegularExpression &_posDateRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{2}[/-]\\d{2}[/-]\\d{2,4}$", false);
    return re;
}

// A date with its month in letters, as one word: 03-Apr-2024, 03Apr24, 3/April/2024.
const QRegularExpression &_posMonthDateRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{1,2}[-/.]?[A-Za-z]{3,9}[-/.,]?\\d{2,4}$", false);
    return re;
}

// The day and the year of a date written as three words.
const QRegularExpression &_posDayRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{1,2}$", false);
    return re;
}

const QRegularExpression &_posYearRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{2,4}$", false);
    return re;
}

const QRegularExpression &_posDateGluedRe()
{
    static const QRegularExpression re = stmt::pattern("^(\\d{2}[/-]\\d{2}[/-]\\d{2,4})([A-Za-z]\\S*)$", false);
    return re;
}

const QRegularExpression &_posNoiseRe()
{
    static const QRegularExpression re = stmt::pattern(
        "PAGE" BANK_WS "*TOTAL|PAGE" BANK_WS "+\\d+" BANK_WS "+OF" BANK_WS "+\\d+|PAGE" BANK_WS "+\\d+" BANK_WS
        "*$|VISIT" BANK_WS "+US" BANK_WS "+AT|CUSTOMER" BANK_WS "+CARE|TOLL" BANK_WS "+FREE|BROUGHT" BANK_WS
        "+FORWARD|CARRIED" BANK_WS "+FORWARD|B/?F" BANK_WS "*:|C/?F" BANK_WS "*:|TOTAL" BANK_WS "*\\(|END" BANK_WS
        "+OF" BANK_WS "+REPORT|HTTPS?://|^\\d{2}[-/]\\d{2}[-/]\\d{4}" BANK_WS "+\\d{2}:\\d{2}(:\\d{2})?" BANK_WS,
        false);
    return re;
}

const char *const kPosNoisePhrases[] = {"OPENING BALANCE", "CLOSING BALANCE", "STATEMENT OF",
                                        "ACCOUNT SUMMARY", "GRAND TOTAL",     "SUB TOTAL"};

struct PosCols
{
    double debitRight = 0;
    double creditRight = 0;
    std::optional<double> balanceRight; // none: the statement prints no balance column
    std::optional<double> narrationX;
    // Left x of the first header word right of the narration header that names another column: where the
    // narration column ends.
    std::optional<double> narrationEnd;
    std::optional<double> referenceX;
    std::optional<double> dateX;
    double headerY = 0;
};

struct PosTxn
{
    QString date;
    QString reference;
    QList<QStringList> narrationPieces; // the date line's words, then each continuation line's
    QString debit;
    QString credit;
    QString balance;
    double y = 0;
    int number = 0;                              // the line's place among the document's lines, from 1
    stmt::Summary summary = stmt::Summary::none; // opening or closing: a row that only gives its balance
};

struct PosState
{
    std::optional<PosCols> cols;
    QList<PosTxn> txns;
    int lines = 0; // lines of the pages before
};

// The header row anchored at one word that names a withdrawal or debit column: the words on its row name the
// other columns as a sheet's header cells do (stmt::headingOf); a deposit or credit column is needed, a balance
// column is not.
std::optional<PosCols> _headerAt(const QList<PositionedWord> &words, qsizetype anchor)
{
    const double anchorY = words[anchor].y;
    const auto onHeaderRow = [&](const PositionedWord &w) { return std::abs(w.y - anchorY) <= kPosHeaderRowTolerance; };

    // The header words by left x, and where each page word stands among them.
    QList<qsizetype> header;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (onHeaderRow(words[i]))
            header.append(i);
    }
    std::stable_sort(header.begin(), header.end(),
                     [&](qsizetype a, qsizetype b) { return words[a].left < words[b].left; });
    std::map<qsizetype, qsizetype> position;
    for (qsizetype k = 0; k < header.size(); ++k)
        position[header[k]] = k;

    const auto rightEdge = [&](qsizetype i) {
        double edge = words[i].right;
        const auto it = position.find(i);
        if (it == position.end())
            return edge;
        for (qsizetype k = it->second + 1; k < header.size(); ++k) {
            const PositionedWord &next = words[header[k]];
            if (next.left - edge > kPosQualifierGap || !_posQualifier().match(next.text).hasMatch())
                break;
            edge = next.right;
        }
        return edge;
    };

    PosCols cols;
    cols.debitRight = rightEdge(anchor);
    cols.headerY = anchorY;
    std::optional<double> creditRight;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!onHeaderRow(words[i]) || i == anchor)
            continue;
        switch (stmt::headingOf(words[i].text).value_or(stmt::Heading::amount)) {
        case stmt::Heading::credit:
            creditRight = rightEdge(i);
            break;
        case stmt::Heading::balance:
            cols.balanceRight = rightEdge(i);
            break;
        case stmt::Heading::narration:
            cols.narrationX = words[i].left;
            break;
        case stmt::Heading::reference:
            if (!cols.referenceX)
                cols.referenceX = words[i].left;
            break;
        case stmt::Heading::date:
            cols.dateX = words[i].left;
            break;
        default:
            break;
        }
    }
    if (!creditRight)
        return std::nullopt;
    cols.creditRight = *creditRight;
    if (cols.narrationX) {
        for (qsizetype k = 0; k < header.size(); ++k) {
            const PositionedWord &w = words[header[k]];
            const std::optional<stmt::Heading> kind = stmt::headingOf(w.text);
            if (w.left > *cols.narrationX && kind && kind != stmt::Heading::narration) {
                cols.narrationEnd = w.left;
                break;
            }
        }
    }
    return cols;
}

std::optional<PosCols> _scanHeaderPositions(const QList<PositionedWord> &words)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (stmt::headingOf(words[i].text) != stmt::Heading::debit)
            continue;
        if (std::optional<PosCols> cols = _headerAt(words, i))
            return cols;
    }
    return std::nullopt;
}

QString _posCleanAmt(const QString &text)
{
    static const QRegularExpression re = stmt::pattern("^(-?[\\d,]+\\.\\d{2})([A-Za-z]{2})?$", false);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    QString number = m.captured(1);
    if (m.captured(2).toLower() == u"dr" && !number.startsWith(u'-'))
        number.prepend(u'-');
    return number;
}

bool _posAssignWord(PosTxn &txn, const PositionedWord &word, const PosCols &cols, double textLimit)
{
    if (!(word.right > textLimit) || !_posAmtRe().match(word.text).hasMatch())
        return false;
    QString *slot = &txn.debit;
    double best = std::abs(word.right - cols.debitRight);
    if (const double d = std::abs(word.right - cols.creditRight); d < best) {
        slot = &txn.credit;
        best = d;
    }
    if (cols.balanceRight) {
        if (const double d = std::abs(word.right - *cols.balanceRight); d < best)
            slot = &txn.balance;
    }
    if (!slot->isEmpty())
        return false;
    *slot = _posCleanAmt(word.text);
    return true;
}

struct PosLine
{
    double y = 0;
    QList<PositionedWord> words;
};

// Each word joins the first line made (in order of making) whose y is within the tolerance of its own,
// otherwise it starts a line. Lines are indexed by y: as a new line starts only where no line is within the
// tolerance, any window of twice the tolerance holds at most three lines, and a page stays near-linear.
QList<PosLine> _groupLines(const QList<PositionedWord> &words)
{
    QList<PosLine> lines;
    std::multimap<double, qsizetype> byY;
    for (const PositionedWord &word : words) {
        qsizetype target = -1;
        // A slightly wider window, then the exact test, so the grouping is the plain comparison's.
        for (auto it = byY.lower_bound(word.y - 2 * kPosLineTolerance);
             it != byY.end() && it->first <= word.y + 2 * kPosLineTolerance; ++it) {
            if (std::abs(lines[it->second].y - word.y) <= kPosLineTolerance && (target < 0 || it->second < target))
                target = it->second;
        }
        if (target < 0) {
            target = lines.size();
            lines.append(PosLine{word.y, {}});
            byY.emplace(word.y, target);
        }
        lines[target].words.append(word);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const PosLine &a, const PosLine &b) { return a.y > b.y; });
    for (PosLine &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    }
    return lines;
}

bool _isNoiseLine(const PosLine &line)
{
    QStringList texts;
    for (const PositionedWord &w : line.words)
        texts.append(w.text);
    const QString upper = texts.join(u' ').toUpper();
    for (const char *phrase : kPosNoisePhrases) {
        if (upper.contains(QLatin1StringView(phrase)))
            return true;
    }
    return _posNoiseRe().match(upper).hasMatch();
}

void _extractPositionalTxns(const QList<PositionedWord> &pageWords, PosState &state)
{
    // Positions that are not numbers (an overflowing text matrix) cannot be placed on the page.
    QList<PositionedWord> words;
    words.reserve(pageWords.size());
    for (const PositionedWord &w : pageWords) {
        if (std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.y))
            words.append(w);
    }
    if (words.isEmpty())
        return;
    const std::optional<PosCols> found = _scanHeaderPositions(words);
    if (found)
        state.cols = found;
    if (!state.cols)
        return;
    const PosCols cols = *state.cols;

    const double narrationX = cols.narrationX.value_or(kPosDefaultNarrationX);
    const double dateX = cols.dateX.value_or(kPosDefaultDateX);
    const bool referenceLeft = cols.referenceX && cols.narrationX && *cols.referenceX < *cols.narrationX;
    const double textLimit = referenceLeft      ? cols.debitRight - kPosTextLimitWithReferenceLeft
                             : !cols.referenceX ? cols.debitRight - kPosTextLimitWithoutReference
                                                : *cols.referenceX;
    // Narration words end where the narration column does, when the header says where; else at the text limit.
    const double narrationLimit =
        cols.narrationEnd ? std::max(*cols.narrationEnd - kPosReferenceSlack, narrationX) : textLimit;

    if (found) {
        words.erase(std::remove_if(words.begin(), words.end(),
                                   [&](const PositionedWord &w) { return w.y >= found->headerY; }),
                    words.end());
    }
    const QList<PosLine> lines = _groupLines(words);
    const int firstNumber = state.lines + 1;
    state.lines += int(std::min<qsizetype>(lines.size(), INT_MAX - state.lines));

    QList<qsizetype> pageTxns; // indexes into state.txns
    QList<const PosLine *> continuations;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        checkImportCancelled();
        const PosLine &line = lines[index];
        const PositionedWord &first = line.words.first();
        const QRegularExpressionMatch glued = _posDateGluedRe().match(first.text);
        // The date: one word (03/04/2024, 03-Apr-2024, a date with text glued to it), or three ("03 Apr 2024").
        qsizetype dateWords = 0;
        QString dateText;
        if (_posDateRe().match(first.text).hasMatch() || _posMonthDateRe().match(first.text).hasMatch()) {
            dateWords = 1;
            dateText = first.text;
        } else if (glued.hasMatch()) {
            dateWords = 1;
            dateText = glued.captured(1);
        } else if (line.words.size() >= 3 && _posDayRe().match(first.text).hasMatch() &&
                   _posYearRe().match(line.words[2].text).hasMatch()) {
            const QString spelt = first.text + u' ' + line.words[1].text + u' ' + line.words[2].text;
            if (_posMonthDateRe().match(first.text + line.words[1].text + line.words[2].text).hasMatch() &&
                parseDateFlexible(spelt, true)) {
                dateWords = 3;
                dateText = spelt;
            }
        }
        const bool dated = dateWords > 0;
        // Opening, closing and total rows are no lines: an opening or closing balance takes its place in the
        // chain, its figure the one in the balance column (the last figure without one).
        QStringList label;
        for (qsizetype k = dateWords; k < line.words.size(); ++k) {
            if (line.words[k].right <= textLimit)
                label.append(line.words[k].text);
        }
        const stmt::Summary summary = stmt::summaryOf(label.join(u' '));
        if (summary != stmt::Summary::none) {
            const PositionedWord *figure = nullptr;
            for (const PositionedWord &w : line.words) {
                if (w.right <= textLimit || !_posAmtRe().match(w.text).hasMatch())
                    continue;
                if (!figure || !cols.balanceRight ||
                    std::abs(w.right - *cols.balanceRight) <= std::abs(figure->right - *cols.balanceRight))
                    figure = &w;
            }
            if (summary != stmt::Summary::total && figure) {
                PosTxn lender;
                lender.date = dateText;
                lender.balance = _posCleanAmt(figure->text);
                lender.y = line.y;
                lender.number = firstNumber + int(std::min<qsizetype>(index, INT_MAX - firstNumber));
                lender.summary = summary;
                state.txns.append(lender);
            }
            continue;
        }
        if (_isNoiseLine(line))
            continue;
        if (!dated || !(first.left < narrationX)) {
            continuations.append(&line);
            continue;
        }
        PosTxn txn;
        txn.number = firstNumber + int(std::min<qsizetype>(index, INT_MAX - firstNumber));
        txn.date = dateText;
        txn.reference = glued.hasMatch() ? glued.captured(2) : QString();
        txn.y = line.y;
        QStringList narration;
        for (qsizetype k = dateWords; k < line.words.size(); ++k) {
            const PositionedWord &w = line.words[k];
            if (_posAssignWord(txn, w, cols, textLimit))
                continue;
            if (_posDateRe().match(w.text).hasMatch() && w.left > textLimit)
                continue;
            if (referenceLeft && w.left < narrationX - kPosReferenceSlack) {
                txn.reference = txn.reference.isEmpty() ? w.text : txn.reference + u' ' + w.text;
                continue;
            }
            if (!referenceLeft && w.left >= textLimit && w.left < cols.debitRight - kPosReferenceBeforeDebit &&
                _posRefLike().match(w.text).hasMatch() && txn.reference.isEmpty()) {
                txn.reference = w.text;
                continue;
            }
            if (w.right <= narrationLimit)
                narration.append(w.text);
        }
        txn.narrationPieces.append(narration);
        pageTxns.append(state.txns.size());
        state.txns.append(txn);
    }

    // The page's transactions by y, for the nearest one to each continuation line.
    QList<std::pair<double, qsizetype>> byY;
    for (qsizetype index : pageTxns)
        byY.append({state.txns[index].y, index});
    std::sort(byY.begin(), byY.end());

    // The continuation line taken just before, with its transaction: a narration wrapped over three or more
    // lines reaches further than the distance from its date line, and its further lines, aligned with the one
    // above and as close to it, belong to the same transaction.
    const PosLine *previous = nullptr;
    PosTxn *previousTarget = nullptr;
    for (const PosLine *line : continuations) {
        PosTxn *target = nullptr;
        if (byY.isEmpty()) {
            for (qsizetype k = state.txns.size() - 1; k >= 0 && !target; --k) {
                if (state.txns[k].summary == stmt::Summary::none)
                    target = &state.txns[k];
            }
        } else {
            // The nearest by y; on equal distance the one made first.
            const auto at = std::lower_bound(byY.begin(), byY.end(), std::pair<double, qsizetype>{line->y, -1});
            qsizetype best = -1;
            double bestDistance = 0;
            for (auto it : {at - (at == byY.begin() ? 0 : 1), at}) {
                if (it == byY.end())
                    continue;
                const double distance = std::abs(it->first - line->y);
                if (best < 0 || distance < bestDistance || (distance == bestDistance && it->second < best)) {
                    best = it->second;
                    bestDistance = distance;
                }
            }
            if (best >= 0 && bestDistance <= kPosContinuationDistance)
                target = &state.txns[best];
            else if (previousTarget && previous->y > line->y && previous->y - line->y <= kPosContinuationDistance &&
                     std::abs(previous->words.first().left - line->words.first().left) <= kPosWrapAlignment)
                target = previousTarget;
        }
        previous = line;
        previousTarget = target;
        if (!target)
            continue;
        for (const PositionedWord &w : line->words)
            _posAssignWord(*target, w, cols, textLimit);
        const double firstLeft = line->words.first().left;
        if (firstLeft >= dateX + kPosContinuationIndent && firstLeft < narrationLimit) {
            QStringList piece;
            for (const PositionedWord &w : line->words) {
                if (w.right <= narrationLimit + kPosContinuationOverhang)
                    piece.append(w.text);
            }
            target->narrationPieces.append(piece);
        }
    }
}

} // namespace

std::optional<StatementParseResult> parseStatementPositional(const QList<QList<PositionedWord>> &pages)
{
    PosState state;
    for (const QList<PositionedWord> &page : pages)
        _extractPositionalTxns(page, state);

    StatementParseResult result;
    QList<stmt::ChainLine> read;
    std::set<QString> seen; // the lines with a balance read so far, by repeatKey
    for (const PosTxn &txn : state.txns) {
        const std::optional<double> balance = txn.balance.isEmpty() ? std::nullopt : parseAmount(txn.balance);
        if (txn.summary != stmt::Summary::none) {
            stmt::ChainLine lender;
            lender.number = txn.number;
            lender.row.date = parseDateFlexible(txn.date, true).value_or(QDate());
            lender.row.balance = stmt::importableBalance(balance);
            lender.summary = txn.summary;
            if (lender.row.balance)
                read.append(lender);
            continue;
        }
        const std::optional<QDate> date = parseDateFlexible(txn.date, true);
        if (!date)
            continue;
        const std::optional<double> debit = txn.debit.isEmpty() ? std::nullopt : parseAmount(txn.debit);
        const std::optional<double> credit = txn.credit.isEmpty() ? std::nullopt : parseAmount(txn.credit);
        // Withdrawal over deposit when a line has both (the table reading prefers the deposit).
        double amount = 0;
        const QString *written = &txn.debit;
        if (debit && r2(*debit) != 0) {
            amount = -std::abs(*debit);
        } else if (credit && r2(*credit) != 0) {
            amount = std::abs(*credit);
            written = &txn.credit;
        } else {
            continue;
        }
        QStringList pieces;
        for (const QStringList &piece : txn.narrationPieces)
            pieces.append(piece.join(u' '));
        const QString narration = stmt::narrationText(stmt::joinPieces(pieces));
        // A line written twice, its balance included, is read once.
        if (balance && isImportableAmount(amount) &&
            !seen.insert(stmt::repeatKey(*date, narration, txn.reference, {txn.debit, txn.credit, txn.balance}))
                 .second) {
            ++result.repeatedLines;
            continue;
        }
        stmt::ChainLine line;
        line.number = txn.number;
        line.row = BankRow{*date, narration.isEmpty() ? stmt::kNoNarration : narration,
                           stmt::referenceText(txn.reference), isImportableAmount(amount) ? r2(amount) : amount,
                           stmt::importableBalance(balance)};
        line.given = true;
        line.written = *written;
        read.append(std::move(line));
    }
    stmt::settleLines(read, result, false);
    if (result.rows.isEmpty())
        return std::nullopt;
    return result;
}
