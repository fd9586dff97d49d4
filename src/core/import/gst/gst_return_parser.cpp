/*
 * Reads the B2B sheet of a GST return workbook, whose cells arrive as text, into one record per
 * sheet row. The parser picks the sheet, finds its header, maps column names to positions and then
 * walks the rows, each step relying on the one before. A missing sheet, header or needed column
 * throws GstParseException, while a row without its key or a readable date is only counted and
 * skipped. Merging the rows of one invoice is a separate step that the parser does not run itself.
 */
#include "core/import/gst/gst_return_parser.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace gstimport {

namespace {

const QString kNoSheet = QStringLiteral("No B2B invoice sheet found in this file (looked for a sheet named \"B2B\" or "
                                        "\"B2B Invoices\"). Sheets in the file: ");

// A column the sheet lacks and a row shorter than the header both read as empty text, so callers
// need no bounds checks of their own.
QString _cell(const QStringList &row, std::optional<int> column)
{
    if (!column || *column < 0 || *column >= row.size())
        return {};
    return row[*column].trimmed();
}

bool _blankRow(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &c) { return c.trimmed().isEmpty(); });
}

} // namespace

// m_what is built from message because sentence has already been moved from; message must
// therefore stay declared before m_what in the class. Holding the UTF-8 bytes as a member keeps
// the pointer from what() valid as long as the exception lives.
GstParseException::GstParseException(QString sentence) : message(std::move(sentence)), m_what(message.toUtf8()) {}

const char *GstParseException::what() const noexcept
{
    return m_what.constData();
}

// Exact matches for all candidates are tried before any partial one, and within each pass the
// candidates' order outranks the columns' order. The comparison is case-sensitive, so headers and
// candidates must both come lower-cased.
std::optional<int> findIn(const QStringList &headers, const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        for (int i = 0; i < headers.size(); ++i)
            if (headers[i] == candidate)
                return i;
    }
    // The partial pass accepts headings with extra words, so "taxable value (₹)" is found by
    // "taxable value".
    for (const QString &candidate : candidates) {
        for (int i = 0; i < headers.size(); ++i)
            if (!headers[i].isEmpty() && headers[i].contains(candidate))
                return i;
    }
    return std::nullopt;
}

// Once one of the written forms matches, its result is final: an impossible day such as 31/02/2024
// gives nothing instead of falling to the next form.
std::optional<QDate> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const double serial = t.toDouble(&isNumber);
    if (isNumber && std::isfinite(serial)) {
        if (const auto date = excelSerialToDate(serial))
            return date;
    }
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})$"));
    if (const auto m = dayFirst.match(t); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // There is no end anchor, so a time after the date is ignored: "2024-04-05 10:30" gives 5
    // April 2024.
    static const QRegularExpression isoStart(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    if (const auto m = isoStart.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    static const QRegularExpression monthName(QStringLiteral("^(\\d{1,2})[-/ ]([A-Za-z]{3})[-/ ](\\d{4})$"));
    if (const auto m = monthName.match(t); m.hasMatch()) {
        static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
        // indexOf gives -1 for an unknown name, which becomes month 0 and is refused below; "apr"
        // stands at index 3 and becomes 4.
        const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
        if (month == 0)
            return std::nullopt;
        const QDate d(m.captured(3).toInt(), month, m.captured(1).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    return std::nullopt;
}

namespace {

// An amount cell's number: "," and "₹" removed, then the plain form; infinite when it is too large to hold.
// Nothing for an empty or unreadable cell.
std::optional<double> _plainNumber(const QString &text)
{
    QString t = text;
    // Commas are dropped wherever they stand, so Indian grouping needs no special case:
    // "₹1,20,000.50" becomes 120000.50.
    t.remove(QLatin1Char(','));
    t.remove(QChar(0x20B9));
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

} // namespace

// Empty, unreadable and too large text all give 0, which a caller cannot tell from a written 0.
double parseAmount(const QString &text)
{
    const std::optional<double> value = _plainNumber(text);
    return value && std::isfinite(*value) ? *value : 0;
}

namespace {

// The B2B sheet: "B2B Invoices" before "B2B", names trimmed and compared without regard to case.
const TableSheet &_b2bSheet(const QList<TableSheet> &sheets)
{
    // The wanted names form the outer loop, so "B2B Invoices" wins even when a "B2B" sheet stands
    // earlier in the file. The reference returned points into the caller's list, which must
    // outlive it.
    for (const char *wanted : {"b2b invoices", "b2b"})
        for (const TableSheet &s : sheets)
            if (s.name.trimmed().toLower() == QLatin1String(wanted))
                return s;
    QStringList names;
    for (const TableSheet &s : sheets)
        names << s.name;
    throw GstParseException(kNoSheet + names.join(QStringLiteral(", ")));
}

// The sheet's column names (lower-cased) and the row its invoice rows begin at.
struct Header
{
    QStringList names;
    int dataStart = 0;
};

// The header: the first row whose cells mention both a GSTIN and an invoice; and the row under it too where single
// columns merged down over both rows leave the lower cell empty, and group labels ("Invoice details", "Amount of
// tax") merged across their columns stand above the real names.
Header _header(const QList<QStringList> &rows, const QString &name)
{
    int headerRow = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // The separator keeps a word from being matched across two neighbouring cells.
        const QString joined = rows[i].join(QLatin1Char('|')).toLower();
        if (joined.contains(QLatin1String("gstin")) && joined.contains(QLatin1String("invoice"))) {
            headerRow = i;
            break;
        }
    }
    if (headerRow < 0)
        throw GstParseException(
            QStringLiteral("Could not find a header row (with GSTIN and Invoice columns) in the \"") + name +
            QStringLiteral("\" sheet of this file."));
    Header header;
    for (const QString &cell : rows[headerRow])
        header.names << cell.trimmed().toLower();
    const QStringList gstinNames{QStringLiteral("gstin"), QStringLiteral("gstin of supplier")};
    const std::optional<int> gstinColumn = findIn(header.names, gstinNames);
    header.dataStart = headerRow + 1;
    const QStringList *below = headerRow + 1 < rows.size() ? &rows[headerRow + 1] : nullptr;
    // A filled cell under the GSTIN heading means the next row is already an invoice, so the
    // header is one row. An empty one means a second header row: "Invoice details" over "Invoice
    // number" becomes "invoice number", while GSTIN, with nothing below, keeps its upper name.
    // With no row below, dataStart passes the end and the row loop does not run.
    if (gstinColumn && !(below && !_cell(*below, gstinColumn).isEmpty())) {
        const QStringList &upper = rows[headerRow];
        const qsizetype width = std::max(upper.size(), below ? below->size() : 0);
        QStringList merged;
        for (qsizetype c = 0; c < width; ++c) {
            const QString top = c < upper.size() ? upper[c].trimmed().toLower() : QString();
            const QString bottom = below && c < below->size() ? (*below)[c].trimmed().toLower() : QString();
            merged << (bottom.isEmpty() ? top : bottom);
        }
        header.names = merged;
        header.dataStart = headerRow + 2;
    }
    return header;
}

// Where the sheet's columns stand.
struct Columns
{
    std::optional<int> party, gstin, number, date, value, taxable, cgst, sgst, igst, cess;
};

// The columns by their names; the GSTIN, invoice number, date and taxable value are needed.
Columns _columns(const QStringList &headers, const QString &name)
{
    // Names are given in order of preference and in lower case, to suit findIn and the lower-cased
    // headers.
    const auto column = [&headers](std::initializer_list<const char *> names) {
        QStringList candidates;
        for (const char *n : names)
            candidates << QString::fromUtf8(n);
        return findIn(headers, candidates);
    };
    Columns c;
    c.party = column(
        {"dealer's name", "supplier name", "trade/legal name of the supplier", "trade/legal name", "receiver name"});
    c.gstin = column({"gstin", "gstin of supplier"});
    c.number = column({"invoice no.", "invoice number", "invoice no"});
    c.date = column({"invoice date"});
    c.value = column({"invoice value"});
    c.taxable = column({"taxable value"});
    c.cgst = column({"cgst", "central tax"});
    // The portal heads the state tax "SGST/UTGST", "State/UT Tax" or "State Tax", with or without "(₹)".
    c.sgst = column({"sgst / utgst", "sgst/utgst", "sgst", "state/ut tax", "state / ut tax", "state tax"});
    c.igst = column({"igst", "integrated tax"});
    c.cess = column({"cess paid", "cess"});
    // The other columns may be absent; their amounts then read as 0 and the party name falls back
    // to the GSTIN.
    if (!c.gstin || !c.number || !c.date || !c.taxable)
        throw GstParseException(QStringLiteral("The \"") + name +
                                QStringLiteral("\" sheet is missing one of the columns this needs (GSTIN, Invoice No., "
                                               "Invoice Date, Taxable Value) \u2014 has the GST portal changed its "
                                               "export format?"));
    return c;
}

} // namespace

GstParseResult parseGstReturnWorkbook(const QList<TableSheet> &sheets)
{
    // The sheet, its header and its columns; then the rows.
    const TableSheet &sheet = _b2bSheet(sheets);
    const QString name = sheet.name;
    const QList<QStringList> &rows = sheet.rows;
    const Header header = _header(rows, name);
    const Columns cols = _columns(header.names, name);

    GstParseResult result;
    result.sheetName = name;
    for (const TableSheet &s : sheets)
        if (s.name != name)
            result.otherSheets << s.name;
    for (int r = header.dataStart; r < rows.size(); ++r) {
        checkImportCancelled();
        const QStringList &row = rows[r];
        if (_blankRow(row))
            continue;
        // Summary rows are recognised by their first cell alone, and before the key check, which
        // would otherwise count those without a GSTIN or number as missing keys.
        const QString first = row.isEmpty() ? QString() : row.front().trimmed().toLower();
        if (first.contains(QLatin1String("total")) || first.contains(QLatin1String("rate wise")))
            continue;
        const QString gstin = _cell(row, cols.gstin);
        const QString number = _cell(row, cols.number);
        if (gstin.isEmpty() || number.isEmpty()) {
            ++result.missingKeyRows;
            continue;
        }
        const auto date = parseDate(_cell(row, cols.date));
        if (!date) {
            ++result.badDateRows;
            continue;
        }
        GstInvoiceRow out;
        const QString party = _cell(row, cols.party);
        out.partyName = cutImportedText(party.isEmpty() ? gstin : party, kMaxImportedName);
        out.gstin = gstin.toUpper();
        out.invoiceNo = cutImportedText(number, kMaxImportedReference);
        out.invoiceDate = *date;
        // Only the first amount refused is described in amountProblem, so the order of the calls
        // below decides which one is reported. A finite amount is stored even when refused; an
        // infinite one is stored as 0.
        const auto amount = [&](std::optional<int> at) {
            const QString text = _cell(row, at);
            const std::optional<double> value = _plainNumber(text);
            if (value && !isImportableAmount(*value) && out.amountProblem.isEmpty())
                out.amountProblem = amountTooLargeText(text);
            return value && std::isfinite(*value) ? *value : 0.0;
        };
        out.invoiceValue = amount(cols.value);
        out.taxableValue = amount(cols.taxable);
        out.cgst = amount(cols.cgst);
        out.sgst = amount(cols.sgst);
        out.igst = amount(cols.igst);
        out.cess = amount(cols.cess);
        out.sheetName = name;
        // Tells taxes that are 0 because the sheet has no tax column at all from taxes read out of
        // one.
        out.taxColumns = cols.cgst || cols.sgst || cols.igst || cols.cess;
        result.rows << out;
    }
    return result;
}

// Rows sharing a GSTIN and invoice number, compared trimmed and without regard to case, become
// one, in order of first appearance. Party name, date and other fields not touched below stay
// those of the first row.
QList<GstInvoiceRow> mergeInvoiceRows(const QList<GstInvoiceRow> &rows)
{
    QList<GstInvoiceRow> merged;
    // Holds positions in merged, not pointers, because appending can move the elements.
    std::unordered_map<std::string, qsizetype> index;
    for (const GstInvoiceRow &row : rows) {
        // The control character between the two parts keeps different pairs from running together
        // into the same key.
        const std::string key =
            (row.gstin.trimmed().toLower() + QChar(0x1F) + row.invoiceNo.trimmed().toLower()).toStdString();
        const auto found = index.find(key);
        if (found == index.end()) {
            index.emplace(key, merged.size());
            merged << row;
            continue;
        }
        GstInvoiceRow &into = merged[found->second];
        // Taxable value and taxes add up, but the invoice value is that of the whole invoice and
        // is taken once. Rows of 1,000 with IGST 50 and 2,000 with IGST 360, each giving invoice
        // value 3,410, merge to 3,000, 410 and 3,410.
        into.taxableValue += row.taxableValue;
        into.cgst += row.cgst;
        into.sgst += row.sgst;
        into.igst += row.igst;
        into.cess += row.cess;
        // A first row without an invoice value takes it from the next row that has one.
        if (into.invoiceValue == 0)
            into.invoiceValue = row.invoiceValue;
        if (into.amountProblem.isEmpty())
            into.amountProblem = row.amountProblem;
        into.taxColumns = into.taxColumns || row.taxColumns;
    }
    return merged;
}

} // namespace gstimport
