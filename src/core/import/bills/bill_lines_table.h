#pragma once

#include "core/import/bills/bill_lines.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// What the stages of the item table share (bill_lines_headings, _columns, _rows, _wrapped and bill_lines itself),
// private to the bills room: the heading patterns, the placed pieces of a cell, a row's reading, and the stages'
// own functions. readItemTable (bill_lines.h) runs them in order: find the heading row, place the columns, read
// the rows, join wrapped cells.

namespace billread::itemtable {

// A row's texts by column, in the columns' order. A row has a few columns and a long bill thousands of rows, all
// held while its table is read: a vector kept in order takes a fraction of a map's room, and is read as a map is.
class ColumnTexts
{
public:
    using Entry = std::pair<std::size_t, QString>;
    using const_iterator = std::vector<Entry>::const_iterator;

    QString &operator[](std::size_t column)
    {
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), column,
                                         [](const Entry &entry, std::size_t c) { return entry.first < c; });
        if (at != m_entries.end() && at->first == column)
            return at->second;
        return m_entries.insert(at, Entry{column, QString()})->second;
    }
    const_iterator find(std::size_t column) const
    {
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), column,
                                         [](const Entry &entry, std::size_t c) { return entry.first < c; });
        return at != m_entries.end() && at->first == column ? at : m_entries.end();
    }
    std::size_t count(std::size_t column) const { return find(column) != end() ? 1 : 0; }
    bool contains(std::size_t column) const { return find(column) != end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    // Gives up room it will not fill (a unit's rows are kept until the table is read); a text shared with its
    // cell stays shared.
    void squeeze()
    {
        m_entries.shrink_to_fit();
        for (Entry &entry : m_entries) {
            if (entry.second.isDetached())
                entry.second.squeeze();
        }
    }
    bool operator==(const ColumnTexts &) const = default;

private:
    std::vector<Entry> m_entries;
};

// Lines of one table row written half a line from each other (a cell's text centred beside a cell of two lines)
// stand closer than this; the lines of a paragraph, and rows of a table, stand further apart.
constexpr double kSameRowLine = 0.6 * kRowStep;

QRegularExpression _headingRe(const char *source);

// The headings, tried in this order on a heading's text (lower-cased, its spaces single).
struct HeadingPatterns
{
    QRegularExpression serial =
        _headingRe("^(?:s\\.?\\s*no\\.?|sl\\.?(?:\\s*no\\.?)?|sr\\.?(?:\\s*no\\.?)?|#|no\\.?|sno\\.?|"
                   "s\\.\\s*n\\.?|item\\s*no\\.?|kr\\.?|line)$");
    QRegularExpression code =
        _headingRe("\\b(?:item\\s*code|product\\s*code|code|part\\s*no\\.?|part\\s*number|sku|batch|"
                   "exp(?:iry)?\\.?|mfg|mfr|mkt|pack(?:ing)?|l\\.?\\s*r\\.?\\s*(?:no|date)\\.?|awb(?:\\s*no)?|"
                   "vehicle(?:\\s*no)?|date|period|from|to|purity|size|model|barcode|tax\\s*type)\\b|"
                   "^(?:exp|pack)\\.?$");
    QRegularExpression hsn = _headingRe("\\b(?:hsn|sac)\\b");
    QRegularExpression description =
        _headingRe("\\b(?:item|particular|descr|product|goods|service|work|quality|article|commodity|vivran)");
    QRegularExpression free =
        _headingRe("^(?:free|fr\\.?\\s*qty|free\\s*qty|sch\\.?\\s*qty|bonus|f\\.\\s*qty)\\b|^fr\\.?$");
    QRegularExpression mrp = _headingRe("\\bm\\.?\\s*r\\.?\\s*p\\b");
    QRegularExpression discount =
        _headingRe("\\b(?:disc|discount|sch\\.?\\s*(?:disc|amt|amount)|scheme|rebate|less)(?:\\b|%)|\\bsch\\.?\\s*%|"
                   "^[ct]\\.?\\s*d\\.?\\s*(?:%|$)|\\btrade\\s*disc");
    QRegularExpression cess = _headingRe("\\bcess\\b");
    QRegularExpression cgst = _headingRe("\\b(?:cgst|central\\s*tax)\\b");
    QRegularExpression sgst = _headingRe("\\b(?:sgst|utgst|state\\s*tax|ut\\s*tax)\\b");
    QRegularExpression igst = _headingRe("\\b(?:igst|integrated\\s*tax)\\b");
    QRegularExpression rateWord = _headingRe("%|\\brate\\b|\\bpercent");
    QRegularExpression gst =
        _headingRe("(?:gst|tax|vat)\\s*(?:%|rate|percent)|^%$|^gst$|rate\\s*of\\s*(?:tax|gst)|c\\s*\\+\\s*s");
    QRegularExpression taxAmount = _headingRe("\\b(?:gst|tax)\\s*(?:amt|amount|value)\\b|^tax$");
    QRegularExpression taxable = _headingRe("\\btaxable\\b|\\bassessable\\b");
    QRegularExpression rate = _headingRe("\\b(?:rate|price|ptr|pts|dar|unit\\s*cost)\\b");
    QRegularExpression unit = _headingRe("^(?:uom|u\\.o\\.m\\.?|unit|units|uqc|per)$");
    QRegularExpression qty =
        _headingRe("\\b(?:qty|quantity|nos|pcs|pieces|weight|wt|no\\.?\\s*of|cases|boxes|bags|mtrs?|"
                   "meters?|metres?|sq\\.?\\s*ft|sqft|kgs|ltrs|hours|hrs|matra|pax|nights?|persons?|guests?|days|"
                   "plates|covers|trips|visits|sessions|man[\\s\\-]*(?:days|hours))\\b");
    QRegularExpression amountish = _headingRe("\\b(?:amount|amt|value|total|net|rashi|freight)\\b");
    QRegularExpression percent = _headingRe("%|\\bpercent\\b");
    // A unit a heading names, in brackets or as the heading itself.
    QRegularExpression unitWord =
        _headingRe("^(?:nos?|pcs?|pieces?|kgs?|gms?|grams?|ltrs?|litres?|liters?|mtrs?|meters?|metres?|mt|mts|tons?|"
                   "tonnes?|qtls?|box(?:es)?|bags?|sets?|pairs?|dozens?|doz|rolls?|bottles?|packs?|pkts?|cans?|cases?|"
                   "sq\\.?\\s*ft|sqft|sq\\.?\\s*m|sqm|rmt|cum|hrs?|hours?|days?|months?|points?|coils?|reams?|tins?)$");
    QRegularExpression bracket = _headingRe("\\(([^)]*)\\)");
    // A row whose first words end the items: a total's, a tax's, the amount in words, the bank's.
    QRegularExpression endWords = _headingRe(
        "^(?:grand\\s*)?total\\b|^sub\\s*-?\\s*total|^taxable|^(?:output\\s+|add\\s*:?\\s*|less\\s*:?\\s*)?"
        "(?:cgst|sgst|igst|utgst)\\b|^cess\\b|^round|^less\\b|^add\\s*:|^amount\\s*(?:in\\s*words|chargeable)|"
        "^rupees\\b|^net\\s*(?:amount|payable|total)|^tax\\s*amount|^items?\\s*:|^e\\.?\\s*&\\s*o|"
        "^continued\\b|^total\\s*qty|^gst\\s*summary|^bank\\b|^declaration\\b|^terms\\b|"
        "^gross\\s*(?:amount|amt|total|value)\\b");
    // A cell that names a figure of the bill's totals, wherever it stands on a row: the totals block has begun.
    QRegularExpression totalsPhrase = _headingRe(
        "\\b(?:taxable\\s*(?:value|amount|amt)|sub\\s*-?\\s*total|grand\\s*total|total\\s*(?:amount|value|tax)|"
        "net\\s*(?:amount|payable)|amount\\s*payable|round(?:ed)?\\s*off|in\\s*words|invoice\\s*(?:total|value)|"
        "gross\\s*(?:amount|amt|value|total)|bill\\s*(?:amount|value)|(?:cgst|sgst|utgst|igst)\\s*payable)\\b|"
        "\\btaxable\\s*(?:value|amount|amt)?\\s*[:\\-]?\\s*(?:rs\\.?|\\x{20B9})?\\s*\\d");
    QRegularExpression inlineQtyRate = _headingRe("^(\\d[\\d,]*(?:\\.\\d+)?)\\s*([a-z]{1,6}\\.?)?\\s*[x\\x{00D7}*@]\\s*"
                                                  "(?:\\x{20B9}|rs\\.?|inr)?\\s*(\\d[\\d,]*(?:\\.\\d+)?)$");
    QRegularExpression leadingNumber = _headingRe("^\\s*(-?\\d[\\d,]*(?:\\.\\d+)?)\\s*([a-z][a-z .]{0,11})?$");
    QRegularExpression serialPrefix = _headingRe("^\\s*\\d{1,3}[.)]\\s+");
    QRegularExpression gstPercent = _headingRe("(\\d{1,2}(?:\\.\\d+)?)\\s*%");
    QRegularExpression gap = _headingRe("\\s+");
};

const HeadingPatterns &_hp();
QString _trimmed(const QString &text);
QString _simple(const QString &text);
bool _isTextColumn(Column c);
Column _columnOf(const QString &text);
QString _headingUnit(const QString &text);

// A row's cells with the spans of their words: a cell of several words standing over several columns is read
// word by word.
struct Piece
{
    QString text;
    double left = 0;
    double right = 0;
};

std::vector<Piece> _words(const Cell &cell);
std::vector<Cell> _splitAtWideGaps(const Cell &cell);
double _overlap(double aLeft, double aRight, double bLeft, double bRight);
bool _hasFigure(const Row &row);
bool _isBlank(const Row &row);
std::vector<HeadingCell> _headingsOf(const Row &row);
bool _mayBeHeading(const Row &row);
bool _isHeading(const std::vector<HeadingCell> &h);
bool _continuesHeading(const Row &row, const std::vector<HeadingCell> &headings);
bool _describes(const std::vector<HeadingCell> &headings, const Row &row);
void _joinHeadingRow(std::vector<HeadingCell> &headings, const Row &row, bool above);
void _placeAmounts(std::vector<HeadingCell> &headings);
const HeadingCell *_headingAt(const std::vector<HeadingCell> &headings, std::size_t index);
bool _looksLikeFigure(const QString &text);
ColumnTexts _byColumn(const std::vector<HeadingCell> &headings, const Row &row, bool sheets);
std::optional<double> _amountIn(const QString &text);
std::optional<double> _rateIn(const QString &text);
std::optional<double> _priceIn(const QString &text);

// A quantity and the unit written after it: "12 Nos", "2.500 MT", "20".
struct Quantity
{
    double value = 0;
    QString unit;
};

std::optional<Quantity> _quantityIn(const QString &text);
double _paiseRound(double v);
bool _agree(double a, double b);
std::optional<QString> _lineProblem(const CapturedLine &line, const QStringList &written);

// ---- A table row whose narrow cells wrap: a heading's letters ("Q" over "ty"), a label ("Sub" over "Total"), a
// figure broken mid-number ("16,081." over "95"), each over two or more lines of print inside its column, the
// row's cells of fewer lines centred between them, half a line off ----

// Two pieces of a figure one over the other as the figure they make ("3,802.5" and "0", "1,356" and ".60", "12"
// and "%", "20" and "+2"): joined without a space where the lower one cannot begin a figure, or the upper one
// cannot end one, or, `wrapped`, where they are the lines of one cell; none where they are no pieces of one.
std::optional<QString> _figureJoined(const QString &upper, const QString &lower, bool wrapped);
// A cell's pieces, top to bottom, as one text: a figure's joined; words joined as the one reading that names a
// column, without a space where a word was broken ("Qt" over "y", "HS" over "N", "Tax" over "able").
QString _joinedStack(const QStringList &pieces);
// The rows of `band` (one table row) as one row: the cells standing over one another joined, top to bottom, each
// where its pieces stand together, at `down`. None when two cells of one row stand under one of another (a
// heading over two columns), for those are no pieces of one cell. `joined` counts the cells made of several.
std::optional<Row> _stackedRow(const QList<Row> &rows, const std::vector<qsizetype> &band, double down,
                               int *joined = nullptr);

// One item row read.
struct RowRead
{
    std::optional<CapturedLine> line;
    std::optional<double> amount; // before tax
    bool checked = false;
    std::optional<QString> problem;
    bool onlyText = false; // the row has text and no figure (a description running on, or a description alone)
    QString description;
    bool gstWhole = false; // the GST rate is the line's whole rate, from a column of the whole rate
    bool gstRead = false;  // the line writes its GST rate (a rate column, its tax parts' rates or amounts)
    double free = 0;       // its free quantity: a Free column's, or the second of "200+20" in its quantity
};

RowRead _readRow(const std::vector<HeadingCell> &headings, const ColumnTexts &texts, const QString &pendingDescription);
RowRead _readTooWide(const std::vector<HeadingCell> &headings, const QStringList &cells, qsizetype filled,
                     qsizetype headingCells, double down, const QString &pending);
std::optional<RowRead> _readLoneLine(const std::vector<HeadingCell> &headings, const QString &rawText);
qsizetype _resumeAfter(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                       qsizetype from);

// ---- Rows placed across a page (a PDF's, a text's): one item may take several lines ----

// A piece of an item table: the lines of one table row that stand close together, read as one.
struct Unit
{
    enum class Kind
    {
        item,     // figures of a line: quantity, rate or an amount
        tax,      // a line's own tax written on a row of its own ("CGST @ 9%  81.00" under the item)
        fragment, // a description running on, a figure of a cell of two lines, an item's codes
        barrier,  // a page's end, where the table runs on under its heading again
    };
    Kind kind = Kind::fragment;
    std::vector<qsizetype> rows;
    std::vector<ColumnTexts> texts; // each row's texts by column
    double top = 0;
    double bottom = 0;
    // A line written with single spaces, read on its own: few units are, and a table of a long bill holds
    // hundreds of thousands of units at once.
    std::shared_ptr<const RowRead> lone;
    std::vector<double> downs{}; // where each of its rows stands
};

// The words that open a line's own tax row ("CGST", "Add: SGST", "Output IGST").
const QRegularExpression &_taxRowWords();
// A row's texts of one kind of column, joined.
QString _textsOf(const std::vector<HeadingCell> &headings, const ColumnTexts &texts,
                 const std::function<bool(Column)> &kind);
bool _figureIn(const QString &text);
// Whether a row names a tax of its own in a column of its own ("Tax Type  CGST").
bool _namesTaxPart(const std::vector<HeadingCell> &headings, const ColumnTexts &texts);
Unit::Kind _kindOf(const std::vector<HeadingCell> &headings, const Unit &unit);
// The GST rate a line's own tax row names ("CGST @ 9%" is half of 18 %), 0 when it names none.
double _taxRowRate(const std::vector<HeadingCell> &headings, const Unit &unit);
// A description written over several lines as one: its lines joined, what is no part of a name left out.
QString _cleanDescription(const QStringList &lines);
bool _itemDespiteWords(const std::vector<HeadingCell> &headings, const ColumnTexts &texts);
void _readPlacedRows(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                     bool fromText, ItemTable &table, QStringList &problems);

} // namespace billread::itemtable
