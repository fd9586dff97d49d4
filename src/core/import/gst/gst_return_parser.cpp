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

GstParseException::GstParseException(QString sentence) : message(std::move(sentence)), m_what(message.toUtf8()) {}

const char *GstParseException::what() const noexcept
{
    return m_what.constData();
}

std::optional<int> findIn(const QStringList &headers, const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        for (int i = 0; i < headers.size(); ++i)
            if (headers[i] == candidate)
                return i;
    }
    for (const QString &candidate : candidates) {
        for (int i = 0; i < headers.size(); ++i)
            if (!headers[i].isEmpty() && headers[i].contains(candidate))
                return i;
    }
    return std::nullopt;
}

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
    static const QRegularExpression isoStart(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    if (const auto m = isoStart.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    static const QRegularExpression monthName(QStringLiteral("^(\\d{1,2})[-/ ]([A-Za-z]{3})[-/ ](\\d{4})$"));
    if (const auto m = monthName.match(t); m.hasMatch()) {
        static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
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

double parseAmount(const QString &text)
{
    const std::optional<double> value = _plainNumber(text);
    return value && std::isfinite(*value) ? *value : 0;
}

GstParseResult parseGstReturnWorkbook(const QList<TableSheet> &sheets)
{
    // 1. The sheet: "B2B Invoices" before "B2B", names trimmed and compared without regard to case.
    const TableSheet *sheet = nullptr;
    for (const char *wanted : {"b2b invoices", "b2b"}) {
        for (const TableSheet &s : sheets) {
            if (s.name.trimmed().toLower() == QLatin1String(wanted)) {
                sheet = &s;
                break;
            }
        }
        if (sheet)
            break;
    }
    if (!sheet) {
        QStringList names;
        for (const TableSheet &s : sheets)
            names << s.name;
        throw GstParseException(kNoSheet + names.join(QStringLiteral(", ")));
    }
    const QString name = sheet->name;
    const QList<QStringList> &rows = sheet->rows;

    // 2. The header row: the first whose cells mention both a GSTIN and an invoice.
    int headerRow = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString joined = rows[i].join(QLatin1Char('|')).toLower();
        if (joined.contains(QLatin1String("gstin")) && joined.contains(QLatin1String("invoice"))) {
            headerRow = i;
            break;
        }
    }
    if (headerRow < 0)
        throw GstParseException(QStringLiteral("Could not find a header row (with GSTIN and Invoice columns) in the \"") +
                                name + QStringLiteral("\" sheet of this file."));

    // 3. One header row, or two: single columns merged down over both rows leave the lower cell empty, group
    // labels ("Invoice details", "Amount of tax") merged across their columns stand above the real names.
    QStringList headers;
    for (const QString &cell : rows[headerRow])
        headers << cell.trimmed().toLower();
    const QStringList gstinNames{QStringLiteral("gstin"), QStringLiteral("gstin of supplier")};
    const std::optional<int> gstinColumn = findIn(headers, gstinNames);
    int dataStart = headerRow + 1;
    const QStringList *below = headerRow + 1 < rows.size() ? &rows[headerRow + 1] : nullptr;
    if (gstinColumn && !(below && !_cell(*below, gstinColumn).isEmpty())) {
        const QStringList &upper = rows[headerRow];
        const qsizetype width = std::max(upper.size(), below ? below->size() : 0);
        QStringList merged;
        for (qsizetype c = 0; c < width; ++c) {
            const QString top = c < upper.size() ? upper[c].trimmed().toLower() : QString();
            const QString bottom = below && c < below->size() ? (*below)[c].trimmed().toLower() : QString();
            merged << (bottom.isEmpty() ? top : bottom);
        }
        headers = merged;
        dataStart = headerRow + 2;
    }

    // 4. The columns.
    const auto column = [&headers](std::initializer_list<const char *> names) {
        QStringList candidates;
        for (const char *n : names)
            candidates << QString::fromUtf8(n);
        return findIn(headers, candidates);
    };
    const auto partyCol = column({"dealer's name", "supplier name", "trade/legal name of the supplier",
                                  "trade/legal name", "receiver name"});
    const auto gstinCol = column({"gstin", "gstin of supplier"});
    const auto numberCol = column({"invoice no.", "invoice number", "invoice no"});
    const auto dateCol = column({"invoice date"});
    const auto valueCol = column({"invoice value"});
    const auto taxableCol = column({"taxable value"});
    const auto cgstCol = column({"cgst", "central tax"});
    // The portal heads the state tax "SGST/UTGST", "State/UT Tax" or "State Tax", with or without "(₹)".
    const auto sgstCol = column({"sgst / utgst", "sgst/utgst", "sgst", "state/ut tax", "state / ut tax", "state tax"});
    const auto igstCol = column({"igst", "integrated tax"});
    const auto cessCol = column({"cess paid", "cess"});
    if (!gstinCol || !numberCol || !dateCol || !taxableCol)
        throw GstParseException(QStringLiteral("The \"") + name +
                                QStringLiteral("\" sheet is missing one of the columns this needs (GSTIN, Invoice No., "
                                               "Invoice Date, Taxable Value) \u2014 has the GST portal changed its "
                                               "export format?"));

    // 5. The rows.
    GstParseResult result;
    result.sheetName = name;
    for (const TableSheet &s : sheets)
        if (s.name != name)
            result.otherSheets << s.name;
    for (int r = dataStart; r < rows.size(); ++r) {
        checkImportCancelled();
        const QStringList &row = rows[r];
        if (_blankRow(row))
            continue;
        const QString first = row.isEmpty() ? QString() : row.front().trimmed().toLower();
        if (first.contains(QLatin1String("total")) || first.contains(QLatin1String("rate wise")))
            continue;
        const QString gstin = _cell(row, gstinCol);
        const QString number = _cell(row, numberCol);
        if (gstin.isEmpty() || number.isEmpty()) {
            ++result.missingKeyRows;
            continue;
        }
        const auto date = parseDate(_cell(row, dateCol));
        if (!date) {
            ++result.badDateRows;
            continue;
        }
        GstInvoiceRow out;
        const QString party = _cell(row, partyCol);
        out.partyName = cutImportedText(party.isEmpty() ? gstin : party, kMaxImportedName);
        out.gstin = gstin.toUpper();
        out.invoiceNo = cutImportedText(number, kMaxImportedReference);
        out.invoiceDate = *date;
        const auto amount = [&](std::optional<int> at) {
            const QString text = _cell(row, at);
            const std::optional<double> value = _plainNumber(text);
            if (value && !isImportableAmount(*value) && out.amountProblem.isEmpty())
                out.amountProblem = amountTooLargeText(text);
            return value && std::isfinite(*value) ? *value : 0.0;
        };
        out.invoiceValue = amount(valueCol);
        out.taxableValue = amount(taxableCol);
        out.cgst = amount(cgstCol);
        out.sgst = amount(sgstCol);
        out.igst = amount(igstCol);
        out.cess = amount(cessCol);
        out.sheetName = name;
        out.taxColumns = cgstCol || sgstCol || igstCol || cessCol;
        result.rows << out;
    }
    return result;
}

QList<GstInvoiceRow> mergeInvoiceRows(const QList<GstInvoiceRow> &rows)
{
    QList<GstInvoiceRow> merged;
    std::unordered_map<std::string, qsizetype> index;
    for (const GstInvoiceRow &row : rows) {
        const std::string key = (row.gstin.trimmed().toLower() + QChar(0x1F) + row.invoiceNo.trimmed().toLower()).toStdString();
        const auto found = index.find(key);
        if (found == index.end()) {
            index.emplace(key, merged.size());
            merged << row;
            continue;
        }
        GstInvoiceRow &into = merged[found->second];
        into.taxableValue += row.taxableValue;
        into.cgst += row.cgst;
        into.sgst += row.sgst;
        into.igst += row.igst;
        into.cess += row.cess;
        if (into.invoiceValue == 0)
            into.invoiceValue = row.invoiceValue;
        if (into.amountProblem.isEmpty())
            into.amountProblem = row.amountProblem;
        into.taxColumns = into.taxColumns || row.taxColumns;
    }
    return merged;
}

} // namespace gstimport
