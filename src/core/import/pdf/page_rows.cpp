#include "core/import/pdf/page_rows.h"

#include <algorithm>
#include <cmath>

namespace {

// Gaps between words. Narrower than kWordGap of the text size, with no space after the word, the two run on
// (Poppler ends a word where the font changes inside it, say); a gap of kCellSpaces spaces of the font, or of
// kCellGap of the text size, stands the words a cell apart.
constexpr double kWordGap = 0.1;
constexpr double kCellSpaces = 1.6;
constexpr double kCellGap = 0.8;
// A word whose size and font are not known: its text size taken as kEmPerLetter of its characters' mean width,
// and a space as one character (a typewriter's).
constexpr double kEmPerLetter = 2.0;

// An order on positions that stays consistent when sums have run to infinity or NaN.
bool _rowsLess(double a, double b)
{
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

double _letterWidth(const PositionedWord &w)
{
    return w.text.isEmpty() ? 0.0 : (w.right - w.left) / double(w.text.size());
}

double _emOf(const PositionedWord &w)
{
    return w.em > 0 ? double(w.em) : kEmPerLetter * _letterWidth(w);
}

double _spaceOf(const PositionedWord &w)
{
    return w.space > 0 ? double(w.space) : _letterWidth(w);
}

} // namespace

WordGap wordGapOf(double gap, double em, double space, bool spaceAfter)
{
    if (gap >= std::min(kCellGap * em, kCellSpaces * space))
        return WordGap::cell;
    if (spaceAfter || gap >= kWordGap * em || gap <= -kWordGap * em)
        return WordGap::word;
    return WordGap::none;
}

QList<PageRow> pageRows(const QList<PositionedWord> &words)
{
    QList<qsizetype> order(words.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (_rowsLess(words[b].y, words[a].y))
            return true;
        if (_rowsLess(words[a].y, words[b].y))
            return false;
        return _rowsLess(words[a].left, words[b].left);
    });
    QList<PageRow> rows;
    for (qsizetype i : order) {
        if (!rows.isEmpty() && std::abs(words[i].y - rows.last().y) <= kSameRowTolerance) {
            rows.last().words.append(i);
        } else {
            PageRow row;
            row.y = words[i].y;
            row.words.append(i);
            rows.append(std::move(row));
        }
    }
    for (PageRow &row : rows) {
        std::stable_sort(row.words.begin(), row.words.end(),
                         [&](qsizetype a, qsizetype b) { return _rowsLess(words[a].left, words[b].left); });
        row.gaps.reserve(row.words.size());
        for (qsizetype k = 0; k < row.words.size(); ++k) {
            if (k == 0) {
                row.gaps.append(WordGap::none);
                continue;
            }
            const PositionedWord &word = words[row.words[k]];
            const PositionedWord &before = words[row.words[k - 1]];
            // Words that follow each other on a line of Poppler's keep the gap they have there.
            if (row.words[k] == row.words[k - 1] + 1 && !word.lineStart) {
                row.gaps.append(word.gap);
                continue;
            }
            row.gaps.append(wordGapBetween(before, word));
        }
    }
    return rows;
}

WordGap wordGapBetween(const PositionedWord &before, const PositionedWord &word)
{
    const WordGap gap = wordGapOf(word.left - before.right, std::max(_emOf(before), _emOf(word)),
                                  std::max(_spaceOf(before), _spaceOf(word)), false);
    return gap == WordGap::none ? WordGap::word : gap;
}

double characterLeft(const PositionedWord &word, qsizetype at)
{
    if (at <= 0)
        return word.left;
    if (at >= word.text.size())
        return word.right;
    if (word.edges.size() == word.text.size())
        return std::clamp(double(word.edges.values()[at - 1]), word.left, word.right);
    return word.left + (word.right - word.left) * double(at) / double(word.text.size());
}

std::pair<PositionedWord, PositionedWord> partWord(const PositionedWord &word, qsizetype at)
{
    const double middle = characterLeft(word, at);
    PositionedWord head = word;
    PositionedWord tail = word;
    head.text = word.text.first(at);
    head.right = middle;
    tail.text = word.text.sliced(at);
    tail.left = middle;
    tail.lineStart = false;
    tail.gap = WordGap::none;
    if (word.edges.size() == word.text.size()) {
        head.edges = word.edges.values().first(at);
        tail.edges = word.edges.values().sliced(at);
    } else {
        head.edges = {};
        tail.edges = {};
    }
    return {std::move(head), std::move(tail)};
}
