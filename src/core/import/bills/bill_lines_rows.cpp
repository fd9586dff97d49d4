#include "core/import/bills/bill_lines_table.h"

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

// Reading one item row, its texts placed by column, into a line: its figures read and checked against each
// other; and a line that stands alone, written without the table's columns.

namespace billread::itemtable {

std::optional<double> _amountIn(const QString &text)
{
    const QString trimmed = _trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<double> v = parseAmount(trimmed))
        return v;
    return amountValue(trimmed);
}

// A price as a rate's cell writes it: an amount, or an amount and the unit it is for run into it ("620.00 Tin",
// "45.00/Kg").
std::optional<double> _priceIn(const QString &text)
{
    if (const std::optional<double> v = _amountIn(text))
        return v;
    static const QRegularExpression perUnit(QStringLiteral("^(.*\\d)\\s*(?:/|per\\b)?\\s*[A-Za-z][A-Za-z.]{0,9}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = perUnit.match(_trimmed(text));
    return m.hasMatch() ? _amountIn(m.captured(1)) : std::nullopt;
}

// A GST rate as a cell writes it: "18%", "18", "18.00", "0.18" (a sheet's percentage cell), "9+9+0+0".
std::optional<double> _rateIn(const QString &text)
{
    QString t = _trimmed(text);
    t.remove(QLatin1Char('%'));
    if (t.contains(QLatin1Char('+'))) {
        double sum = 0;
        for (const QString &part : t.split(QLatin1Char('+'))) {
            const std::optional<double> v = parseAmount(_trimmed(part));
            if (!v)
                return std::nullopt;
            sum += *v;
        }
        return sum;
    }
    std::optional<double> v = parseAmount(t);
    if (v && *v > 0 && *v < 1)
        *v *= 100;
    if (v && (*v < 0 || *v > 100))
        return std::nullopt;
    return v;
}

std::optional<Quantity> _quantityIn(const QString &text)
{
    const QRegularExpressionMatch m = _hp().leadingNumber.match(_trimmed(text));
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<double> v = _amountIn(m.captured(1));
    if (!v)
        return std::nullopt;
    return Quantity{*v, _trimmed(m.captured(2))};
}

double _paiseRound(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Whether two amounts agree within the rounding of a printed line.
bool _agree(double a, double b)
{
    return std::abs(a - b) <= 0.05 + 0.0005 * std::abs(b);
}

// Why an item row is left out: its amount or rate, as written, past the limit, or what its quantity times its
// rate comes to; none when it is within.
std::optional<QString> _lineProblem(const CapturedLine &line, const QStringList &written)
{
    const auto problem = [&](const QString &tooLarge) {
        return QStringLiteral("Left out — Item row \"") + cutImportedText(line.description, kMaxImportedName) +
               QStringLiteral("\": ") + tooLarge;
    };
    for (const QString &w : written) {
        const std::optional<double> v = _amountIn(w);
        if (v && !isImportableAmount(*v))
            return problem(amountTooLargeText(_trimmed(w)));
    }
    for (const double figure : {line.rate, line.qty * line.rate}) {
        if (!std::isfinite(figure) || !isImportableAmount(figure))
            return problem(amountTooLargeText(figure));
    }
    return std::nullopt;
}

namespace {

// A row's texts read by their columns: its description and what each column's figure gives, before any is
// checked against another.
struct RowFigures
{
    QString desc;
    bool anyCell = false; // a text stands under some heading
    std::optional<double> qty;
    QString unit;
    std::optional<double> rate;
    bool rateWithTax = false;                     // the rate's heading says it includes the tax
    std::vector<std::pair<double, QString>> qtys; // each quantity column's figure, with its unit (its heading's)
    std::optional<double> discountPercent;
    std::optional<double> discountAmount;
    double percentsAdded = 0; // the discount columns' percentages added up, and how many there are
    int percents = 0;
    std::optional<double> gst;
    bool gstWhole = false; // the GST rate is from a column of the whole rate
    double gstParts = 0;
    bool hasParts = false;
    std::optional<double> taxAmounts; // the line's tax written as amounts
    std::optional<double> taxable;
    std::optional<double> amount;
    std::optional<double> total;
    std::optional<double> gross;
    double free = 0; // goods given free with the line
    QStringList written;
    bool figures = false;
};

// A quantity and the goods given free with it, in one cell ("200+20", "10 + 2 free", "10 Free 2", "10 (2 free)"):
// the quantity bought and the free goods, as texts.
std::optional<std::pair<QString, QString>> _withFree(const QString &text)
{
    static const QString number = QStringLiteral("(\\d[\\d,]*(?:\\.\\d+)?)");
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^") + number + QStringLiteral("\\s*\\+\\s*") + number +
                               QStringLiteral("\\s*(?:free|fr\\.?)?$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^") + number + QStringLiteral("\\s*(?:free|fr\\.?)(?:\\s*qty)?\\s*:?\\s*") +
                               number + QStringLiteral("$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^") + number + QStringLiteral("\\s*\\(\\s*") + number +
                               QStringLiteral("\\s*(?:free|fr\\.?)\\s*\\)$"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    // Each form has a "+", a bracket or the word "free".
    if (!text.contains(u'+') && !text.contains(u'(') && !hasLetter(text))
        return std::nullopt;
    for (const QRegularExpression &form : forms)
        if (const QRegularExpressionMatch m = form.match(text); m.hasMatch())
            return std::pair{m.captured(1), m.captured(2)};
    return std::nullopt;
}

// Free goods written with their word in a Free column ("Free 2", "Fr 3", "Free Qty 1").
const QRegularExpression &freeWords()
{
    static const QRegularExpression re(
        QStringLiteral("^(?:free|fr\\.?)(?:\\s*qty)?\\s*:?\\s*(\\d[\\d,]*(?:\\.\\d+)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Each cell's figure, as its column reads it, into the row's figures.
void _readCells(const std::vector<std::pair<const HeadingCell *, QString>> &cells, RowFigures &f)
{
    static const QRegularExpression partName(QStringLiteral("^(?:cgst|sgst|utgst|igst)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool partNamed = std::any_of(cells.begin(), cells.end(), [](const auto &cell) {
        return cell.first->column != Column::description && hasLetter(cell.second) &&
               partName.match(_trimmed(cell.second)).hasMatch();
    });
    for (const auto &[h, text] : cells) {
        switch (h->column) {
        case Column::free:
            // "2", "Free 2", "Fr 3", "Free Qty 1".
            if (const QRegularExpressionMatch m = freeWords().match(_trimmed(text)); m.hasMatch()) {
                if (const std::optional<double> v = _amountIn(m.captured(1)); v && *v > 0)
                    f.free = *v;
            } else if (const std::optional<Quantity> q = _quantityIn(text); q && q->value > 0) {
                f.free = q->value;
            }
            break;
        case Column::qty:
            // A quantity with the free goods added to it ("200+20", "10 + 2", "10 Free 2", "10 (2 free)").
            if (const std::optional<std::pair<QString, QString>> parts = _withFree(_trimmed(text))) {
                const std::optional<double> paid = _amountIn(parts->first);
                const std::optional<double> free = _amountIn(parts->second);
                if (paid && free) {
                    f.qtys.emplace_back(*paid, h->unit);
                    f.free = *free;
                    f.figures = true;
                }
                break;
            }
            if (const std::optional<Quantity> q = _quantityIn(text)) {
                f.qtys.emplace_back(q->value, q->unit.isEmpty() ? h->unit : q->unit);
                f.figures = true;
            }
            break;
        case Column::unit:
            if (!_looksLikeFigure(text))
                f.unit = text;
            break;
        case Column::rate:
            if (!f.rate)
                if ((f.rate = _priceIn(text))) {
                    f.written << text;
                    f.figures = true;
                    f.rateWithTax = h->withTax;
                }
            break;
        case Column::discount:
            // Percentages of several columns (a scheme's, then a discount's) are taken off one after the other.
            if (h->percent || text.contains(QLatin1Char('%'))) {
                if (const std::optional<double> p = _rateIn(text)) {
                    f.discountPercent = 100 - (100 - f.discountPercent.value_or(0)) * (100 - *p) / 100;
                    f.percentsAdded += *p;
                    ++f.percents;
                }
            } else {
                f.discountAmount = _amountIn(text);
            }
            break;
        case Column::gst:
            // A rate beside the name of its tax part ("9%  CGST") is that part's rate.
            if (partNamed) {
                if (const std::optional<double> r = _rateIn(text)) {
                    f.gstParts += *r;
                    f.hasParts = true;
                    f.figures = true;
                }
            } else if ((f.gst = _rateIn(text))) {
                f.figures = true;
            }
            break;
        case Column::cgstRate:
        case Column::sgstRate:
        case Column::igstRate:
            if (const std::optional<double> r = _rateIn(text)) {
                f.gstParts += *r;
                f.hasParts = true;
            }
            break;
        case Column::cgstAmount:
        case Column::sgstAmount:
        case Column::igstAmount:
            // A tax column that names neither its rate nor its amount: a percentage is its rate.
            if (text.contains(QLatin1Char('%'))) {
                if (const std::optional<double> r = _rateIn(text)) {
                    f.gstParts += *r;
                    f.hasParts = true;
                }
            } else if (const std::optional<double> a = _amountIn(text)) {
                f.taxAmounts = f.taxAmounts.value_or(0) + *a;
            }
            break;
        case Column::taxAmount:
            if (const std::optional<double> a = _amountIn(text))
                f.taxAmounts = f.taxAmounts.value_or(0) + *a;
            break;
        case Column::taxable:
            if ((f.taxable = _amountIn(text))) {
                f.written << text;
                f.figures = true;
            }
            break;
        case Column::amount:
            if ((f.amount = _amountIn(text))) {
                f.written << text;
                f.figures = true;
            }
            break;
        case Column::total:
            if ((f.total = _amountIn(text)))
                f.figures = true;
            break;
        case Column::gross:
            f.gross = _amountIn(text);
            break;
        default:
            break;
        }
    }
}

// A row's texts by column: its description (a serial number run into it taken off, an item's name from the line
// above where the row writes "2 x 450.00" under the description's heading) and its figures.
RowFigures _rowFigures(const std::vector<HeadingCell> &headings, const ColumnTexts &texts,
                       const QString &pendingDescription)
{
    RowFigures f;
    QStringList description;
    std::vector<std::pair<const HeadingCell *, QString>> cells;
    for (const auto &[index, text] : texts) {
        const HeadingCell *h = _headingAt(headings, index);
        if (!h)
            continue;
        if (h->column == Column::description)
            description << text;
        cells.emplace_back(h, text);
    }
    f.anyCell = !cells.empty();
    f.desc = _trimmed(description.join(QLatin1Char(' ')));
    // A serial number run into the description ("1 Cotton Towel", its column's cell empty).
    const bool serialColumn =
        std::any_of(headings.begin(), headings.end(), [](const HeadingCell &h) { return h.column == Column::serial; });
    const bool serialGiven = std::any_of(texts.begin(), texts.end(), [&](const auto &entry) {
        return entry.first < headings.size() && headings[entry.first].column == Column::serial;
    });
    static const QRegularExpression runInSerial(QStringLiteral("^\\d{1,3}[.)]?\\s+(?=\\S)"));
    if (serialColumn && !serialGiven)
        f.desc.remove(runInSerial);
    // An item written over two lines: "2 x 450.00" under the description's heading.
    if (const QRegularExpressionMatch m = _hp().inlineQtyRate.match(f.desc); m.hasMatch()) {
        f.qty = _amountIn(m.captured(1));
        f.unit = m.captured(2);
        f.rate = _amountIn(m.captured(3));
        f.desc = pendingDescription;
    }
    _readCells(cells, f);
    f.gstWhole = f.gst.has_value();
    if (!f.gst && f.hasParts)
        f.gst = f.gstParts;
    return f;
}

// Of several quantity columns (pieces and metres), the one whose figures check; its unit, when the unit column
// gives none.
void _chooseQuantity(RowFigures &f, const std::optional<double> &before)
{
    if (f.qty || f.qtys.empty())
        return;
    std::size_t chosen = 0;
    if (f.rate && before)
        for (std::size_t k = 0; k < f.qtys.size(); ++k)
            if (_agree(f.qtys[k].first * *f.rate * (1 - f.discountPercent.value_or(0) / 100) -
                           f.discountAmount.value_or(0),
                       *before)) {
                chosen = k;
                break;
            }
    f.qty = f.qtys[chosen].first;
    if (f.unit.isEmpty())
        f.unit = f.qtys[chosen].second;
}

// The line's quantity and rate, from what the row writes, and whether they check against its amount; `before`
// becomes the line's amount before tax. None when the row gives no amount to read a line from.
std::optional<bool> _checkFigures(RowFigures &f, CapturedLine &line, std::optional<double> &before,
                                  const std::optional<double> &after)
{
    const double discounted = 1 - f.discountPercent.value_or(0) / 100;
    const auto expected = [&](double q, double r) { return q * r * discounted - f.discountAmount.value_or(0); };
    bool checked = false;
    const std::optional<double> &qty = f.qty;
    const std::optional<double> &rate = f.rate;
    if (qty && rate && f.rateWithTax) {
        // A rate that includes the tax: the line's amount is after tax too. Both are brought to the price before
        // tax at the line's rate; without a rate of its own the line cannot be, and is offered for checking.
        line.qty = *qty;
        line.rate = *rate;
        const std::optional<double> withTaxAmount = f.total ? f.total : (f.amount ? f.amount : f.taxable);
        if (f.gst && *f.gst > 0) {
            const double factor = 1 + *f.gst / 100;
            checked = withTaxAmount && _agree(expected(*qty, *rate), *withTaxAmount);
            line.rate = *rate / factor;
            before = withTaxAmount ? std::optional<double>(*withTaxAmount / factor) : std::nullopt;
            if (f.discountAmount)
                f.discountAmount = *f.discountAmount / factor;
        }
    } else if (qty && rate) {
        line.qty = *qty;
        line.rate = *rate;
        const double withTax = expected(*qty, *rate) * (1 + line.gstRate / 100);
        if (before) {
            checked = _agree(expected(*qty, *rate), *before);
            // A scheme's amount taken off before the discount's percentage.
            if (!checked && f.discountAmount && f.discountPercent &&
                _agree((*qty * *rate - *f.discountAmount) * discounted, *before))
                checked = true;
            // A discount's amount written for one unit ("Trade Disc" 564.00 on a rate of 5,640.00).
            if (!checked && f.discountAmount && _agree(*qty * (*rate - *f.discountAmount) * discounted, *before))
                checked = true;
            // A scheme's and a discount's percentages both taken off the quantity times the rate.
            if (!checked && f.percents > 1 &&
                _agree(*qty * *rate * (1 - f.percentsAdded / 100) - f.discountAmount.value_or(0), *before))
                checked = true;
            // An amount column that holds the amount after tax ("GST %  Amount" with the tax in it).
            if (!checked && !f.taxable && !after && line.gstRate > 0 && _agree(withTax, *before)) {
                checked = true;
                before = expected(*qty, *rate);
            }
        } else if (after) {
            checked = _agree(withTax, *after);
            // The amount after the tax columns that is the amount before tax (as online invoicing services print
            // it).
            if (!checked && _agree(expected(*qty, *rate), *after)) {
                checked = true;
                before = expected(*qty, *rate);
            }
        } else if (f.gross) {
            checked = _agree(*qty * *rate, *f.gross);
        }
        if (!before && !after)
            before = expected(*qty, *rate);
        else if (!before && checked)
            before = expected(*qty, *rate);
    } else if (rate) {
        // No quantity: the one the amount gives. The bill does not write it, so it is not checked here.
        line.rate = *rate;
        const std::optional<double> base = before ? before : f.gross;
        line.qty = base && *rate != 0 && discounted != 0 ? *base / (*rate * discounted) : 1.0;
    } else {
        const std::optional<double> base = before ? before : (f.gross ? f.gross : after);
        if (!base)
            return std::nullopt;
        line.qty = qty.value_or(1.0);
        // The rate the amount gives: the bill does not write it, so it is not checked here.
        line.rate = _paiseRound(*base / (line.qty == 0 ? 1.0 : line.qty) / discounted);
        if (!before && after && line.gstRate > 0)
            line.rate = _paiseRound(*after / (1 + line.gstRate / 100) / (line.qty == 0 ? 1.0 : line.qty));
        before = before ? before : (f.gross ? f.gross : std::nullopt);
    }
    return checked;
}

// The line's discount, as the purchase line takes it: the percentage its columns write (taken one after the
// other), else what its amount, or its discount's amount, comes to on quantity × rate.
void _settleDiscount(const RowFigures &f, CapturedLine &line, const std::optional<double> &before, bool checked)
{
    if (!(f.discountPercent || f.discountAmount) || !(line.qty > 0) || !(line.rate > 0))
        return;
    const double discounted = 1 - f.discountPercent.value_or(0) / 100;
    const double listed = line.qty * line.rate;
    double percent = 100 * (1 - (line.qty * line.rate * discounted - f.discountAmount.value_or(0)) / listed);
    if (checked && before)
        percent = 100 * (1 - *before / listed);
    // As the bill writes it, when that gives the line's amount.
    for (const double stated : {f.discountPercent.value_or(-1), f.percentsAdded})
        if (stated >= 0 && std::abs(stated - percent) < 0.01)
            percent = stated;
    if (std::isfinite(percent) && percent > 0 && percent < 100)
        line.discountPercent = std::round(percent * 10000) / 10000;
    if (before && std::abs(_paiseRound(listed * (1 - line.discountPercent / 100)) - _paiseRound(*before)) > 0.005 &&
        std::isfinite(percent) && percent > 0 && percent < 100)
        line.discountPercent = percent;
}

} // namespace

// Reads a row's texts by column into a line: its figures read by column, its quantity chosen, its figures
// checked against each other and against its tax, its discount settled.
RowRead _readRow(const std::vector<HeadingCell> &headings, const ColumnTexts &texts, const QString &pendingDescription)
{
    RowRead out;
    RowFigures f = _rowFigures(headings, texts, pendingDescription);
    QString desc = f.desc;
    out.gstWhole = f.gstWhole;
    out.description = desc;
    if (!f.figures && !f.qty) {
        out.onlyText = !desc.isEmpty() || f.anyCell;
        return out;
    }
    // An item whose name stands on its own line above its figures (a roll receipt's).
    if (desc.isEmpty() && !pendingDescription.isEmpty() && (f.qty || f.rate))
        desc = pendingDescription;
    if (desc.isEmpty())
        return out;
    // A description that begins with a total's or a tax's word is an item only when its own figures check.
    const bool totalsWords = _hp().endWords.match(desc).hasMatch();

    // The line's amount before tax: its taxable value, else its amount, else its total less the tax.
    std::optional<double> before = f.taxable ? f.taxable : f.amount;
    const std::optional<double> after = f.total;
    _chooseQuantity(f, before);

    // No rate of GST on the line but its tax as amounts: the rate they come to, when GST has that rate.
    if (!f.gst && f.taxAmounts && (f.taxable || f.amount)) {
        const double base = f.taxable ? *f.taxable : *f.amount;
        if (base > 0)
            for (const double slab : {0.25, 3.0, 5.0, 12.0, 18.0, 28.0, 40.0})
                if (std::abs(*f.taxAmounts / base * 100 - slab) < 0.05)
                    f.gst = slab;
    }

    // A batch, expiry or MRP written under the item's name ("Batch: AZ5X12 | Exp: 06/28 | MRP: ₹71.50") is no part
    // of the item's name.
    static const QRegularExpression batchInfo(
        QStringLiteral("\\s*[|,;\\-]?\\s*\\b(?:batch(?:\\s*no\\.?)?|b\\.\\s*no\\.?|exp(?:iry)?(?:\\s*(?:dt|date))?|"
                       "mfg(?:\\s*(?:dt|date))?|mrp)\\s*:.*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = batchInfo.match(desc); m.hasMatch() && m.capturedStart() > 0)
        desc = _trimmed(desc.left(m.capturedStart()));
    CapturedLine line;
    line.description = cutImportedText(desc, kMaxImportedDescription);
    line.unit = cutImportedText(_trimmed(f.unit), kMaxImportedName);
    line.gstRate = f.gst.value_or(0);
    out.gstRead = f.gst.has_value();
    out.free = f.free;
    const std::optional<bool> figuresChecked = _checkFigures(f, line, before, after);
    if (!figuresChecked)
        return out;
    bool checked = *figuresChecked;
    // The line's tax, where its row writes it, agrees with its GST rate; otherwise the rate is not the bill's
    // and the line is offered for checking.
    if (checked && before && line.gstRate > 0) {
        const double tax = *before * line.gstRate / 100;
        const auto near = [&](double given) { return std::abs(tax - given) <= std::max(0.05, 0.02 * given); };
        if (f.taxAmounts && !near(*f.taxAmounts))
            checked = false;
        else if (!f.taxAmounts && after && !_agree(*after, *before) && !near(*after - *before))
            checked = false;
    }
    _settleDiscount(f, line, before, checked);
    if (totalsWords && !checked)
        return out;
    if (!(line.qty > 0) || !std::isfinite(line.qty))
        line.qty = line.qty == 0 ? 0.0 : 1.0;
    if (std::optional<QString> problem = _lineProblem(line, f.written)) {
        out.problem = std::move(problem);
        return out;
    }
    line.figuresAgree = checked;
    out.line = line;
    out.amount = before;
    out.checked = checked;
    return out;
}

// A line of text written with single spaces under a heading: the description is the text before its first
// figure, and the figures fill the numeric headings in their order from the right (the last is the amount). A
// code of 4, 6 or 8 plain digits is passed over only where the heading has an HSN/SAC column and the line has a
// figure more than its numeric headings. Nothing when the line has fewer than two figures.
std::optional<RowRead> _readLoneLine(const std::vector<HeadingCell> &headings, const QString &rawText)
{
    QString text = _trimmed(rawText);
    if (const QRegularExpressionMatch serial = _hp().serialPrefix.match(text); serial.hasMatch())
        text.remove(serial.capturedStart(), serial.capturedLength());
    std::optional<double> gst;
    if (const QRegularExpressionMatch percent = _hp().gstPercent.match(text); percent.hasMatch()) {
        bool ok = false;
        const double value = percent.captured(1).toDouble(&ok);
        gst = ok ? value : 0.0;
        text.replace(percent.capturedStart(), percent.capturedLength(), QStringLiteral(" "));
    }
    static const QRegularExpression firstFigure(QStringLiteral("-?\\(?\\d"));
    const QRegularExpressionMatch firstMatch = firstFigure.match(text);
    if (!firstMatch.hasMatch())
        return std::nullopt;
    std::vector<QString> numbers;
    std::vector<qsizetype> starts; // where each number begins
    const Row line{Cell{text, 0, 1, 0}};
    for (const Token &token : classifyRow(line))
        if ((token.kind == Kind::amount || token.kind == Kind::longNumber || token.kind == Kind::quantity) &&
            token.value && token.start >= firstMatch.capturedStart()) {
            numbers.push_back(token.text(line));
            starts.push_back(token.start);
        }
    std::vector<const HeadingCell *> numeric;
    bool hsn = false;
    for (const HeadingCell &h : headings) {
        hsn = hsn || h.column == Column::hsn;
        if (h.column == Column::qty || h.column == Column::rate || h.column == Column::amount ||
            h.column == Column::taxable || h.column == Column::total || h.column == Column::discount)
            numeric.push_back(&h);
    }
    static const QRegularExpression code(QStringLiteral("^(?:\\d{4}|\\d{6}|\\d{8})$"));
    if (hsn && numbers.size() > numeric.size()) {
        for (std::size_t k = 0; k < numbers.size() && numbers.size() > numeric.size();) {
            if (code.match(numbers[k]).hasMatch()) {
                numbers.erase(numbers.begin() + std::ptrdiff_t(k));
                starts.erase(starts.begin() + std::ptrdiff_t(k));
            } else {
                ++k;
            }
        }
    }
    if (numbers.size() < 2)
        return std::nullopt; // a description with a figure of its own ("PVC Ball Valve 1 inch"), read by columns
    // The figures the numeric headings take, from the right; the description is all before them, its own numbers
    // included ("PVC Pipe 4 inch 6 kg"), less an HSN or SAC code right before the figures.
    const std::size_t taken = std::min(numbers.size(), std::max<std::size_t>(2, numeric.size()));
    qsizetype end = starts[numbers.size() - taken];
    for (std::size_t k = numbers.size() - taken; k > 0 && code.match(numbers[k - 1]).hasMatch(); --k)
        end = starts[k - 1];
    if (hsn) {
        // A code the HSN column took, between the description and the figures.
        static const QRegularExpression trailingCode(QStringLiteral("\\s(?:\\d{4}|\\d{6}|\\d{8})\\s*$"));
        if (const QRegularExpressionMatch m = trailingCode.match(text.left(end)); m.hasMatch())
            end = m.capturedStart();
    }
    const QString description = _trimmed(text.left(end));
    if (description.size() < 2)
        return RowRead{};
    ColumnTexts texts;
    std::vector<HeadingCell> own;
    own.push_back(HeadingCell{Column::description, Cell{}, QString(), false});
    texts[0] = description;
    if (numbers.size() >= 3) {
        const double q = _amountIn(numbers[numbers.size() - 3]).value_or(0);
        const double r = _amountIn(numbers[numbers.size() - 2]).value_or(0);
        const double a = _amountIn(numbers.back()).value_or(0);
        if (q > 0 && std::abs(r * q - a) < 0.02 * std::abs(a) + 0.02) {
            own.push_back(HeadingCell{Column::qty, Cell{}, QString(), false});
            texts[own.size() - 1] = numbers[numbers.size() - 3];
        }
    }
    own.push_back(HeadingCell{Column::rate, Cell{}, QString(), false});
    texts[own.size() - 1] = numbers[numbers.size() - 2];
    own.push_back(HeadingCell{Column::amount, Cell{}, QString(), false});
    texts[own.size() - 1] = numbers.back();
    if (gst) {
        own.push_back(HeadingCell{Column::gst, Cell{}, QString(), false});
        texts[own.size() - 1] = QString::number(*gst);
    }
    RowRead read = _readRow(own, texts, QString());
    if (read.line && read.line->qty <= 0)
        read.line->qty = 1;
    return read;
}

// Where an item table runs on after it stops: the row after the same heading written again further down (the next
// page's); -1 when it is not written again.
qsizetype _resumeAfter(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                       qsizetype from)
{
    for (qsizetype k = from; k < rows.size(); ++k) {
        checkImportCancelled();
        if (!_mayBeHeading(rows[k]))
            continue;
        std::vector<HeadingCell> again = _headingsOf(rows[k]);
        if (!_isHeading(again) || _hasFigure(rows[k]))
            continue;
        _placeAmounts(again);
        std::set<Column> againKeys;
        for (const HeadingCell &h : again)
            againKeys.insert(h.column);
        if (againKeys.size() < 3 || !std::includes(keys.begin(), keys.end(), againKeys.begin(), againKeys.end()))
            return -1;
        qsizetype next = k + 1;
        while (next < rows.size() && next <= k + 2 && _continuesHeading(rows[next], headings))
            ++next;
        return next;
    }
    return -1;
}

} // namespace billread::itemtable
