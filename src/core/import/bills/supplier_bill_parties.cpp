#include "core/import/bills/supplier_bill_fields.h"

#include "core/format/format.h"
#include "core/import/bills/bill_lines.h"
#include "core/import/bills/bill_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

// The parties of a bill: the buyers' blocks set apart, the supplier's GSTIN (the one left after the company's
// own and every buyer's) and the supplier's name (under a supplier's label, else the letterhead's, a guess).

namespace billread::fields {

namespace {

bool _isBuyerHeading(const Bill &bill, qsizetype r, qsizetype c, bool letterhead)
{
    QString text = bill.rows[r][c].text;
    // Copy markings are no buyer's words; nor is "M/s." opening the letterhead.
    text.replace(_p().copyMarking, QStringLiteral(" "));
    if (letterhead && _p().mrsPrefix.match(text).hasMatch())
        return false;
    return _p().buyer.match(text).hasMatch();
}

bool _isSupplierHeading(const Bill &bill, qsizetype r, qsizetype c)
{
    const QString &text = bill.rows[r][c].text;
    if (!_p().supplierLabel.match(text).hasMatch())
        return false;
    // A bare "From" heads a block only beside another party's, not among a table's column headings.
    static const QRegularExpression bareFrom(QStringLiteral("^\\s*from\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (bareFrom.match(text).hasMatch())
        return bill.filled[std::size_t(r)] <= 3;
    return true;
}

// Whether a cell ends a block running down past it: another party's heading, an invoice's label, the item table.
bool _endsBlock(const Bill &bill, qsizetype r, qsizetype c, bool letterhead)
{
    if (bill.table.inHeading(r) || bill.table.contains(r))
        return true;
    if (_isBuyerHeading(bill, r, c, letterhead) || _isSupplierHeading(bill, r, c))
        return true;
    for (const LabelAt &l : bill.labels[r])
        if (l.cell == c && l.start <= 2 &&
            (l.kind == Label::invoiceNo || l.kind == Label::invoiceDate || l.kind == Label::date ||
             _isAmountLabel(l.kind)))
            return true;
    return false;
}

// The first row of the letterhead: the first row with a cell that is not a copy marking or a document's heading.
qsizetype _letterheadRow(const Bill &bill)
{
    for (qsizetype r = 0; r < bill.rows.size() && r < 8; ++r)
        for (const Cell &cell : bill.rows[r]) {
            const QString text = _trim(cell.text);
            if (text.isEmpty() || _p().copyMarking.match(text).hasMatch() || _p().heading.match(text).hasMatch())
                continue;
            return r;
        }
    return -1;
}

// Whether a party's heading cell goes on with the party itself after its label ("Ship To: Telangana Tech Park").
bool _holdsParty(const QString &text)
{
    const QRegularExpressionMatch m = _p().buyer.match(text);
    const QRegularExpressionMatch s = m.hasMatch() ? m : _p().supplierLabel.match(text);
    if (!s.hasMatch())
        return false;
    return _p().letters.match(text.mid(s.capturedEnd())).hasMatch();
}

// How far left of its heading a block's lines may begin, and how far right a line may begin and still be the
// block's own rather than a column beside it: a few characters.
double _blockIndent(const Bill &bill)
{
    return bill.from == RowsFrom::page ? 24.0 : bill.from == RowsFrom::text ? 4.0 : HUGE_VAL;
}

// A name a person would take for the supplier's: letters, not a label, heading, greeting, sentence, copy
// marking, GSTIN or figure.
bool _isName(const QString &text)
{
    QString t = _trim(text);
    t.remove(_p().mrsPrefix);
    if (t.size() < 3 || !_p().letters.match(t).hasMatch())
        return false;
    if (t.endsWith(u':') || t.startsWith(u':') || _p().heading.match(t).hasMatch() ||
        _p().copyMarking.match(t).hasMatch() || _p().greeting.match(t).hasMatch() ||
        _p().billOfSupply.match(t).hasMatch())
        return false;
    if (parseAmount(t) || findGstin(t) || parseDateFlexible(t))
        return false;
    const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
    if (words.size() > 8)
        return false;
    const auto functionWords = std::count_if(words.begin(), words.end(),
                                             [](const QString &w) { return _p().functionWord.match(w).hasMatch(); });
    if (words.size() >= 4 && functionWords >= 2)
        return false;
    // A label's own cell ("Due Date", "Supplier", "Bill To").
    const Row row{Cell{t, 0, 1, 0}};
    const std::vector<Token> tokens = classifyRow(row);
    for (const LabelAt &l : _labelsOf(row, tokens))
        if (l.start <= 1)
            return false;
    if (_p().buyer.match(t).hasMatch() || _p().supplierLabel.match(t).hasMatch())
        return false;
    return true;
}

// A line of an address or of contacts, which a letterhead writes under its name: a PIN code, a house number
// first ("45, Lohar Chawl"), an e-mail or a website.
bool _isAddress(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral(
            "(?<![\\d\\-/])\\d{3}\\s?\\d{3}(?![\\d\\-/])|^\\s*\\d+\\s*[,/]|@|\\bwww\\.|\\.(?:com|in|net|org)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

// A name in large type wrapped onto the next lines ("SARASWATI" over "STATIONERS", or over two lines in a narrow
// table cell with the cell beside it written on rows between): the lines joined. A line of the same large type,
// begun at the same place right under the last, goes on with the name; at most three lines.
QString _wrappedName(const Bill &bill, qsizetype r, qsizetype c)
{
    const Cell &first = bill.rows[r][c];
    if (bill.from != RowsFrom::page || first.text.isEmpty() || r + 1 >= bill.rows.size())
        return first.text;
    const double letter = (first.right - first.left) / double(first.text.size());
    constexpr double kLargeLetter = 7.0; // a letter's width in type of about 14 points and more, bold or narrow
    if (letter < kLargeLetter)
        return first.text;
    QString name = first.text;
    double lastDown = first.down;
    int lines = 1;
    for (qsizetype k = r + 1; k < bill.rows.size() && lines < 3; ++k) {
        const Row &row = bill.rows[k];
        if (row.isEmpty())
            continue;
        if (rowDown(row) - lastDown > 3.0 * letter)
            break;
        const Cell *below = nullptr;
        for (const Cell &next : row)
            if (!next.text.isEmpty() && std::abs(next.left - first.left) <= 3.0)
                below = &next;
        if (!below)
            continue; // a row of the cells beside the name's
        const double nextLetter = (below->right - below->left) / double(below->text.size());
        if (!(nextLetter > letter * 0.8 && nextLetter < letter * 1.25 && _isName(below->text) &&
              !_isAddress(below->text)))
            break;
        name += QLatin1Char(' ') + below->text;
        lastDown = below->down;
        ++lines;
    }
    return name;
}

// A cell's letters' width: its type's size, near enough.
double _cellLetterWidth(const Cell &cell)
{
    return cell.text.isEmpty() ? 0.0 : (cell.right - cell.left) / double(cell.text.size());
}

// The letterhead's name in large type a little below a line of small type that stands higher on the page (the
// address beside it, its cell's text centred higher): that one; else the cell found first.
template <class Blocks>
std::pair<qsizetype, qsizetype> _largerNameBeside(const Bill &bill, const Blocks &blocks, qsizetype r, qsizetype c,
                                                  qsizetype stop)
{
    constexpr double kLargeLetter = 8.0;
    const Cell &found = bill.rows[r][c];
    if (bill.from != RowsFrom::page || _cellLetterWidth(found) >= kLargeLetter)
        return {r, c};
    for (qsizetype k = r; k < stop && rowDown(bill.rows[k]) - found.down <= 20.0; ++k)
        for (qsizetype i = 0; i < bill.rows[k].size(); ++i) {
            const Cell &cell = bill.rows[k][i];
            const bool inBuyer = std::any_of(blocks.begin(), blocks.end(), [&](const auto &b) {
                return b.buyer && b.cells.count({k, i});
            });
            if ((k != r || i != c) && !inBuyer && _cellLetterWidth(cell) >= kLargeLetter &&
                _cellLetterWidth(cell) >= 1.4 * _cellLetterWidth(found) && _isName(cell.text) && !_isAddress(cell.text))
                return {k, i};
        }
    return {r, c};
}

// Whether the bill signs for a name ("For SRI LAKSHMI STEEL & HARDWARE", "for Asha Traders:"): a second reading of
// the letterhead's name.
bool _signedFor(const Bill &bill, const QString &name)
{
    static const QRegularExpression signature(QStringLiteral("^\\s*for\\s*,?\\s+(?:m/s\\.?\\s*)?(.+?)[\\s:.,]*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString wanted = name.simplified().toLower();
    if (wanted.size() < 3)
        return false;
    for (const Row &row : bill.rows)
        for (const Cell &cell : row) {
            const QRegularExpressionMatch m = signature.match(cell.text);
            if (m.hasMatch() && m.captured(1).simplified().toLower() == wanted)
                return true;
        }
    return false;
}

QString _nameOf(const QString &text)
{
    QString name = _trim(text);
    name.remove(_p().mrsPrefix);
    // A chat message's bold or italic marks around the whole name ("*Sai Vegetable Suppliers*").
    static const QRegularExpression marks(QStringLiteral("^([*_~])(.+)\\1$"));
    if (const QRegularExpressionMatch m = marks.match(_trim(name)); m.hasMatch())
        name = m.captured(2);
    return cutImportedText(_trim(name), kMaxImportedName);
}

// The name under or beside a supplier's label: in its own cell after a colon, the next cell on its row, or the
// first name in its block below.
std::optional<QString> _nameInBlock(const Bill &bill, const Block &block)
{
    const QString &heading = bill.rows[block.row][block.cell].text;
    const QRegularExpressionMatch m = _p().supplierLabel.match(heading);
    if (m.hasMatch() && _isName(heading.mid(m.capturedEnd())))
        return _nameOf(heading.mid(m.capturedEnd()));
    for (const auto &[r, c] : block.cells) {
        if (r == block.row && c == block.cell)
            continue;
        const QString text = bill.rows[r][c].text;
        if (_isName(text))
            return _nameOf(text);
    }
    return std::nullopt;
}

// The supplier's name written on every row of a sheet's item table under a heading of its own ("Seller Name" in
// an export of one row per item): the same on every row, it is the supplier's.
std::optional<QString> _supplierColumn(const Bill &bill)
{
    static const QRegularExpression heading(QStringLiteral("^\\s*(?:supplier|vendor|seller)(?:'s)?\\s*name\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!bill.sheets || bill.table.header < 0 || bill.table.tableRows.empty())
        return std::nullopt;
    for (const Cell &h : bill.rows[bill.table.headerEnd]) {
        if (!heading.match(h.text).hasMatch())
            continue;
        std::optional<QString> value;
        for (const qsizetype k : bill.table.tableRows) {
            std::optional<QString> cell;
            for (const Cell &c : bill.rows[k])
                if (sameColumn(c, h) && _isName(c.text))
                    cell = _nameOf(c.text);
            if (!cell || (value && *value != *cell))
                return std::nullopt;
            value = cell;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace

std::vector<Block> _blocks(const Bill &bill)
{
    std::vector<Block> blocks;
    const qsizetype letterhead = _letterheadRow(bill);
    const double indent = _blockIndent(bill);
    // Every party's heading, to bound the blocks that stand beside each other.
    std::vector<std::pair<qsizetype, qsizetype>> headings;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (bill.table.inHeading(r) || bill.table.contains(r))
            continue;
        for (qsizetype c = 0; c < bill.rows[r].size(); ++c)
            if (_isBuyerHeading(bill, r, c, r == letterhead) || _isSupplierHeading(bill, r, c))
                headings.emplace_back(r, c);
    }
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        checkImportCancelled();
        if (bill.table.inHeading(r) || bill.table.contains(r))
            continue;
        const Row &row = bill.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool buyer = _isBuyerHeading(bill, r, c, r == letterhead);
            if (!buyer && !_isSupplierHeading(bill, r, c))
                continue;
            Block block;
            block.buyer = buyer;
            block.row = r;
            block.cell = c;
            block.cells.insert({r, c});
            // On the heading's own row: the cells right of it, up to another party's heading or label.
            double rightBound = HUGE_VAL;
            for (qsizetype k = c + 1; k < row.size(); ++k) {
                if (_trim(row[k].text).isEmpty())
                    continue;
                if (_endsBlock(bill, r, k, false) ||
                    std::any_of(bill.labels[r].begin(), bill.labels[r].end(),
                                [&](const LabelAt &l) { return l.cell == k && l.start <= 2; })) {
                    rightBound = row[k].left;
                    break;
                }
                block.cells.insert({r, k});
            }
            double leftBound = -HUGE_VAL;
            for (qsizetype k = c - 1; k >= 0; --k)
                if (!_trim(row[k].text).isEmpty()) {
                    leftBound = row[k].right;
                    break;
                }
            // A block's lines begin under its heading, not far left of it; a party's heading beside it, a line or
            // so up or down, bounds it on the right.
            leftBound = std::max(leftBound, row[c].left - indent);
            if (!bill.sheets)
                for (const auto &[hr, hc] : headings) {
                    const Cell &other = bill.rows[hr][hc];
                    if (std::abs(other.down - row[c].down) <= kRowStep * 1.5 && other.left > row[c].right)
                        rightBound = std::min(rightBound, other.left);
                }
            // Down the heading's column, to the next blank gap or block. A heading whose line holds the party
            // itself ("Ship To: Telangana Tech Park, GSTIN …") runs on only to a line right under it.
            double lastDown = row[c].down;
            double step = 0;
            int taken = 0;
            const double firstGap = _holdsParty(row[c].text) ? kRowStep * 1.25 : kRowStep * 1.7;
            for (qsizetype k = r + 1; k < bill.rows.size() && taken < kMaxBlockRows; ++k) {
                const Row &below = bill.rows[k];
                const double gap = rowDown(below) - lastDown;
                if (gap > (step > 0 ? step * 1.7 + 1 : firstGap))
                    break;
                std::vector<qsizetype> inColumn;
                for (qsizetype j = 0; j < below.size(); ++j) {
                    if (_trim(below[j].text).isEmpty() || below[j].left < leftBound - 1 || below[j].left >= rightBound)
                        continue;
                    // A label or a party's heading in a column of its own beside the block ("Invoice No." right of
                    // the buyer's address): the block goes on left of it.
                    if (!bill.sheets && below[j].left > row[c].left + indent && _endsBlock(bill, k, j, false)) {
                        rightBound = below[j].left;
                        continue;
                    }
                    inColumn.push_back(j);
                }
                if (inColumn.empty())
                    continue;
                if (std::any_of(inColumn.begin(), inColumn.end(),
                                [&](qsizetype j) { return _endsBlock(bill, k, j, false); }))
                    break;
                if (step == 0)
                    step = std::clamp(gap, kRowStep * 0.5, kRowStep * 1.5);
                for (qsizetype j : inColumn)
                    block.cells.insert({k, j});
                lastDown = below[inColumn.front()].down;
                ++taken;
            }
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

// The supplier's GSTIN: one that is not the company's own and stands in no buyer's block. Certain when it is
// the only one left; with several left, a guess (the one under a supplier's label, else the first); none when
// none is left.
CapturedField<QString> _gstin(const Bill &bill, const std::vector<Block> &blocks)
{
    struct Seen
    {
        QString value;
        bool buyer = false;
        bool supplier = false;
    };
    std::vector<Seen> seen;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        for (const Token &t : bill.tokens[r]) {
            if (t.kind != Kind::gstin)
                continue;
            const QString value = t.text(bill.rows[r]).toUpper();
            bool buyer = false;
            bool supplier = false;
            for (const Block &b : blocks)
                if (b.cells.count({r, t.cell}))
                    (b.buyer ? buyer : supplier) = true;
            // A GSTIN whose own cell names the buyer ("Buyer GSTIN", "Customer GSTIN: …"), or the supplier ("Our
            // GSTIN").
            if (_isBuyerHeading(bill, r, t.cell, false))
                buyer = true;
            static const QRegularExpression ours(QStringLiteral("\\bour\\s+gst"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (ours.match(bill.rows[r][t.cell].text.left(t.start)).hasMatch())
                supplier = true;
            auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.value == value; });
            if (it == seen.end())
                seen.push_back({value, buyer, supplier});
            else {
                it->buyer = it->buyer || buyer;
                it->supplier = it->supplier || supplier;
            }
        }
    }
    std::vector<const Seen *> left;
    for (const Seen &s : seen)
        if (s.value != bill.ownGstin && (!s.buyer || s.supplier))
            left.push_back(&s);
    if (left.empty())
        return {};
    if (left.size() == 1)
        return _high(left.front()->value);
    for (const Seen *s : left)
        if (s->supplier)
            return _low(s->value);
    return _low(left.front()->value);
}

CapturedField<QString> _supplierName(const Bill &bill, const std::vector<Block> &blocks)
{
    if (const std::optional<QString> name = _supplierColumn(bill))
        return _high(*name);
    for (const Block &b : blocks)
        if (!b.buyer)
            if (const std::optional<QString> name = _nameInBlock(bill, b))
                return _high(*name);
    if (bill.sheets) {
        // A sheet's label and value cells: "Supplier: Om Traders", "Vendor | Om Traders".
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            const Row &row = bill.rows[r];
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (!_p().sheetSupplierLabels.match(row[i].text).hasMatch() || _inTable(bill, r))
                    continue;
                const QString &cell = row[i].text;
                const qsizetype colon = cell.indexOf(QLatin1Char(':'));
                const qsizetype dash = cell.indexOf(QLatin1Char('-'));
                const qsizetype at = colon < 0 ? dash : (dash < 0 ? colon : std::min(colon, dash));
                const QString own = at < 0 ? QString() : _trim(cell.mid(at + 1));
                if (own.size() > 2 && !findGstin(own))
                    return _high(cutImportedText(own, kMaxImportedName));
                for (qsizetype j = i + 1; j < row.size(); ++j) {
                    const QString later = _trim(row[j].text);
                    if (later.size() > 2 && !findGstin(later))
                        return _high(cutImportedText(later, kMaxImportedName));
                }
                break;
            }
        }
    }
    // The letterhead: the first name at the top of the bill, before the item table (a guess).
    const qsizetype stop = bill.table.header >= 0 ? bill.table.header : bill.rows.size();
    int rowsLooked = 0;
    for (qsizetype r = 0; r < stop && rowsLooked < 10; ++r) {
        const Row &row = bill.rows[r];
        if (row.isEmpty())
            continue;
        ++rowsLooked;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // The value beside a label is not a name ("Invoice #  INV-0042").
            if (c > 0 && _p().digit.match(row[c].text).hasMatch() &&
                std::any_of(bill.labels[r].begin(), bill.labels[r].end(),
                            [&](const LabelAt &l) { return l.cell == c - 1; }))
                continue;
            const bool inBuyer = std::any_of(blocks.begin(), blocks.end(), [&](const Block &b) {
                return b.buyer && b.cells.count({r, c});
            });
            // A name run into the invoice's label beside it ("Mumbai Bearing House Invoice No.: MBH/2425/1290"):
            // the name before the label.
            QString text = row[c].text;
            for (const LabelAt &l : bill.labels[r])
                if (l.cell == c && l.start > 2 && l.start < text.size() &&
                    (l.kind == Label::invoiceNo || l.kind == Label::invoiceDate || l.kind == Label::date ||
                     l.kind == Label::number)) {
                    text = text.left(l.start);
                    break;
                }
            if (!inBuyer && _isName(text) && !_isAddress(text)) {
                const auto [nr, nc] = _largerNameBeside(bill, blocks, r, c, stop);
                const QString name =
                    _nameOf(nr == r && nc == c && text.size() < row[c].text.size() ? text : _wrappedName(bill, nr, nc));
                return _signedFor(bill, name) ? _high(name) : _low(name);
            }
        }
    }
    return {};
}

} // namespace billread::fields
