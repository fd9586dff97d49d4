#pragma once

#include "core/import/pdf/pdf_text.h"
#include "core/import/tables/table_reader.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The first two stages of reading a supplier's bill, shared by sheets, text and PDFs: the bill as rows of cells
// placed across the page, and each row's tokens, each classified once on the whole row (an amount, a quantity, a
// percentage, a date, or an identifier of a known kind) before any label is looked for. Whatever the labels
// later say, an identifier is never an amount and never runs into the amount beside it.

namespace billread {

// Where the words of a cell stand across the page, one span (left, right) for each: kept only for the cells that
// need them, and then taking a pointer's room in every other cell (a long bill has millions).
class WordSpans
{
public:
    using Span = std::pair<double, double>;

    WordSpans() = default;
    WordSpans(const WordSpans &other)
        : m_spans(other.m_spans ? std::make_unique<std::vector<Span>>(*other.m_spans) : nullptr)
    {
    }
    WordSpans(WordSpans &&) noexcept = default;
    WordSpans &operator=(const WordSpans &other)
    {
        if (this != &other)
            m_spans = other.m_spans ? std::make_unique<std::vector<Span>>(*other.m_spans) : nullptr;
        return *this;
    }
    WordSpans &operator=(WordSpans &&) noexcept = default;
    ~WordSpans() = default;

    std::size_t size() const { return m_spans ? m_spans->size() : 0; }
    const Span &operator[](std::size_t k) const { return (*m_spans)[k]; }
    void emplace_back(double left, double right)
    {
        if (!m_spans)
            m_spans = std::make_unique<std::vector<Span>>();
        m_spans->emplace_back(left, right);
    }
    void clear() { m_spans.reset(); }
    void shrink_to_fit()
    {
        if (m_spans)
            m_spans->shrink_to_fit();
    }

private:
    std::unique_ptr<std::vector<Span>> m_spans;
};

// One cell of a row: its text and where it stands on the page. A sheet's cell stands at its column number,
// a text line's at its characters, a PDF's at its words' positions; two cells are in one column when their
// spans overlap. `down` is how far down the bill its row stands: a PDF row's distance from the top of the first
// page in points (pages one after the other), a sheet's or a text's row number times kRowStep.
struct Cell
{
    QString text;
    double left = 0;
    double right = 0;
    double down = 0;
    // A PDF cell's words where they stand, one span for each run of the text between spaces, in order; empty when
    // not known (a sheet's or a text's cell, or a cell made of pieces of others), and for a cell of one word that
    // stands where its text shared out over the cell puts it.
    WordSpans spans{};
};
using Row = QList<Cell>;

// Whether a text holds a letter: most cells of an item table hold none, and no pattern of words need be tried on them.
bool hasLetter(QStringView text);

// How far apart a sheet's or a text's rows stand, in the units of Cell::down: a printed line's height.
inline constexpr double kRowStep = 12.0;

// A sheet's rows as they are: every non-empty sheet in order, blank rows kept.
QList<Row> rowsFromSheets(const QList<TableSheet> &sheets);
// A text's lines, each split into cells at tabs and at runs of two or more spaces (never at commas).
QList<Row> rowsFromText(const QString &text);
// A PDF's words rebuilt into rows by their baseline, top first, page after page; within a row, words a wide gap
// apart are in different cells.
QList<Row> rowsFromWords(const QList<QList<PositionedWord>> &pages);

// The same, one page at a time as the pages arrive, so that no page's words need outlive it.
class PageRowsBuilder
{
public:
    void addPage(const QList<PositionedWord> &page);
    QList<Row> take() { return std::move(m_rows); }

private:
    QList<Row> m_rows;
    double m_pageTop = 0; // how far down the bill the next page begins
};

// A row's cells joined by two spaces.
QString rowText(const Row &row);
// How far down the bill a row stands (its first cell's), 0 for an empty row.
double rowDown(const Row &row);
// The text with every Unicode space (no-break, thin, ideographic…) as a plain space, tabs and line breaks kept.
QString plainSpaces(const QString &text);
bool sameColumn(const Cell &a, const Cell &b);

enum class Kind : quint8
{
    amount,     // a number that can count rupees
    longNumber, // nine digits or more, plain: an amount only right beside an amount's label
    percent,    // 18%, @ 9
    quantity,   // a number followed by its unit: 35 Nos
    date,
    gstin,
    pan,
    ifsc,
    phone,
    account,
    pin,
    hsn,
    reference, // an invoice, order, acknowledgement or page number and the like
};

// A row holds a token for each figure, code and date: a long bill holds millions, so a token takes no room it need
// not (its fields ordered by their size, its place as 32-bit numbers: a cell holds at most kMaxImportedCell). It
// keeps no copy of its text: its cell and place in the row it was read from give it.
struct Token
{
    std::optional<double> value{}; // amounts, long numbers, percentages and quantities; infinite past a double

private:
    QDate m_date{}; // a date's, its flag (m_dated) beside the small fields below: no optional's padding

public:
    qint32 cell = 0;
    qint32 start = 0; // within the cell's text
    qint32 end = 0;
    Kind kind = Kind::amount;
    bool money = false; // written as money: grouped, with decimals, or after Rs./₹/INR

    // Its text in `row`, the row it was read from.
    QStringView view(const Row &row) const { return QStringView(row[cell].text).sliced(start, end - start); }
    QString text(const Row &row) const { return view(row).toString(); }
    // The date it writes, of a date's token.
    std::optional<QDate> date() const { return m_dated ? std::optional<QDate>(m_date) : std::nullopt; }
    void setDate(const std::optional<QDate> &date)
    {
        m_dated = date.has_value();
        m_date = date.value_or(QDate());
    }

private:
    bool m_dated = false;
};
static_assert(sizeof(void *) != 8 || sizeof(Token) == 40, "a long bill holds millions of tokens");

// The row's tokens in reading order.
std::vector<Token> classifyRow(const Row &row);

// An amount (or a long number) as written, read: nothing when it does not read; an infinite value for digits
// past what a double holds, so that the limit refuses it.
std::optional<double> amountValue(const QString &text);

} // namespace billread
