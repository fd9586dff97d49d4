#include "core/import/bills/bill_lines_table.h"

#include "core/import/import_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

// One unit of an item table's rows read, where a page or a text gives an item several lines: what kind of unit it
// is (an item's figures, its own tax row, a fragment of another), the rate a tax row of its own names, and a
// description's lines cleaned into one.

namespace billread::itemtable {

namespace {

bool _isTaxName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(?:cgst|sgst|utgst|igst|cess)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return hasLetter(text) && re.match(_trimmed(text)).hasMatch();
}

bool _isLineColumn(Column c)
{
    return c == Column::qty || c == Column::rate || c == Column::amount || c == Column::taxable || c == Column::gross ||
           c == Column::total;
}

} // namespace

const QRegularExpression &_taxRowWords()
{
    static const QRegularExpression re(QStringLiteral("^(?:output\\s+|add\\s*:?\\s*)?(?:cgst|sgst|utgst|igst|cess)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A row's texts of one kind of column, joined.
QString _textsOf(const std::vector<HeadingCell> &headings, const ColumnTexts &texts,
                 const std::function<bool(Column)> &kind)
{
    QStringList out;
    for (const auto &[index, text] : texts)
        if (index < headings.size() && kind(headings[index].column))
            out << text;
    return _trimmed(out.join(QLatin1Char(' ')));
}

bool _figureIn(const QString &text)
{
    return _amountIn(text).has_value() || _quantityIn(text).has_value();
}

// Whether a row names a tax of its own in a column of its own ("Tax Type  CGST").
bool _namesTaxPart(const std::vector<HeadingCell> &headings, const ColumnTexts &texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](const auto &entry) {
        return entry.first < headings.size() && headings[entry.first].column != Column::description &&
               _isTaxName(entry.second);
    });
}

// What a unit is, from its rows' texts.
Unit::Kind _kindOf(const std::vector<HeadingCell> &headings, const Unit &unit)
{
    QString description;
    int lineFigures = 0;
    bool qtyOrRate = false;
    bool taxNamed = false;
    for (const ColumnTexts &texts : unit.texts) {
        const QString d = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
        if (!d.isEmpty())
            description += (description.isEmpty() ? QString() : QStringLiteral(" ")) + d;
        taxNamed = taxNamed || _namesTaxPart(headings, texts);
        for (const auto &[index, text] : texts) {
            if (index >= headings.size() || !_isLineColumn(headings[index].column) || !_figureIn(text))
                continue;
            ++lineFigures;
            qtyOrRate = qtyOrRate || headings[index].column == Column::qty || headings[index].column == Column::rate;
        }
    }
    if (unit.lone)
        return unit.lone->line || unit.lone->problem ? Unit::Kind::item : Unit::Kind::fragment;
    if (_taxRowWords().match(description).hasMatch() && !qtyOrRate)
        return Unit::Kind::tax;
    if (description.isEmpty() && taxNamed && !qtyOrRate)
        return Unit::Kind::tax;
    if (lineFigures >= 1 && (!description.isEmpty() || lineFigures >= 2))
        return Unit::Kind::item;
    return Unit::Kind::fragment;
}

// A line's GST rate written on a tax row of its own: its part's rate ("CGST @ 6%", a rate column's "9%"); 0 for
// cess, which is no part of the GST rate.
double _taxRowRate(const std::vector<HeadingCell> &headings, const Unit &unit)
{
    double rate = 0;
    for (const ColumnTexts &texts : unit.texts) {
        const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
        const QString named =
            description.isEmpty() ? _textsOf(headings, texts, [](Column c) { return _isTextColumn(c); }) : description;
        if (named.contains(QStringLiteral("cess"), Qt::CaseInsensitive))
            continue;
        std::optional<double> r;
        for (const auto &[index, text] : texts)
            if (index < headings.size() &&
                (headings[index].column == Column::gst || headings[index].column == Column::cgstRate ||
                 headings[index].column == Column::sgstRate || headings[index].column == Column::igstRate ||
                 (headings[index].column != Column::description && text.contains(QLatin1Char('%')))) &&
                !r)
                r = _rateIn(text);
        if (!r) {
            // The rate after each part's name ("CGST 2.5%: 364.38  SGST 2.5%: 364.38"), else the first rate.
            static const QRegularExpression part(
                QStringLiteral("\\b(?:cgst|sgst|utgst|igst)\\b[^0-9%]{0,6}(\\d{1,2}(?:\\.\\d+)?)\\s*%"),
                QRegularExpression::CaseInsensitiveOption);
            double parts = 0;
            for (auto it = part.globalMatch(description); it.hasNext();)
                parts += it.next().captured(1).toDouble();
            static const QRegularExpression at(
                QStringLiteral("(?:@\\s*|\\b)(\\d{1,2}(?:\\.\\d+)?)\\s*%|@\\s*(\\d{1,2}(?:\\.\\d+)?)"));
            if (parts > 0)
                r = parts;
            else if (const QRegularExpressionMatch m = at.match(description); m.hasMatch())
                r = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toDouble();
        }
        rate += r.value_or(0);
    }
    return rate;
}

// A description as a person reads it: its lines joined, less an HSN or SAC code written in it ("| HSN:8504") and
// lines after the first that are only codes a person reads past ("B0CXYZ1234 ( ERGO-CH-01 )", an HSN's digits).
QString _cleanDescription(const QStringList &lines)
{
    static const QRegularExpression hsn(
        QStringLiteral("\\s*\\|?\\s*\\b(?:hsn|sac)(?:\\s*/\\s*sac)?(?:\\s*code)?\\s*[:.\\-]?\\s*\\d{4,8}\\b\\s*\\|?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bar(QStringLiteral("[\\s|]+$"));
    static const QRegularExpression trailing(QStringLiteral("[\\s|,;:\\-]+$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    QStringList kept;
    for (const QString &line : lines) {
        QString text = line;
        text.replace(hsn, QStringLiteral(" "));
        text = _trimmed(text);
        text.remove(bar);
        if (text.isEmpty())
            continue;
        if (!kept.isEmpty()) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool codes = std::all_of(words.begin(), words.end(), [](const QString &w) {
                return digit.match(w).hasMatch() || !letter.match(w).hasMatch();
            });
            // Only codes a person reads past: a long one ("B0CXYZ1234"), one in brackets, or an HSN's digits; a
            // short model or size that ends the name's first line ("6201ZZ", "22") is the name's.
            static const QRegularExpression hsnDigits(QStringLiteral("^(?:\\d{4}|\\d{6}|\\d{8})$"));
            const bool readPast = std::any_of(words.begin(), words.end(), [](const QString &w) {
                return w.size() >= 8 || w.contains(QLatin1Char('(')) || hsnDigits.match(w).hasMatch();
            });
            if (codes && readPast)
                continue;
        }
        // A word broken at its hyphen at the line's end ("copper-" over "wound") is one word again.
        static const QRegularExpression brokenWord(QStringLiteral("[\\p{L}\\p{M}]-$")); // a letter or a vowel sign
        static const QRegularExpression wordStart(QStringLiteral("^\\p{L}"));
        if (!kept.isEmpty() && brokenWord.match(kept.back()).hasMatch() && wordStart.match(text).hasMatch()) {
            kept.back() += text;
            continue;
        }
        kept << text;
    }
    return kept.join(QLatin1Char(' ')).remove(trailing);
}

} // namespace billread::itemtable
