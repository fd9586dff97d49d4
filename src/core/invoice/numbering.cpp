/*
 * Works out how each voucher type is numbered and how that number is printed. numberingFor turns a
 * type into its settings keys, looks up their texts and lets fromTexts parse them, with a default
 * for each field that fails. For counting, windowFor gives the dates a yearly rule covers, and
 * nextNumberAfter continues from the highest number the caller found. For printing, a stored
 * document number wins over prefix and number. The settings are read afresh on every call; only
 * constant tables and a pattern are kept.
 */
#include "core/invoice/numbering.h"

#include <QRegularExpression>

#include <limits>
#include <stdexcept>

namespace {

// Keeps a missing key apart from a stored empty text, which QMap::value() would return as the same
// empty string.
std::optional<QString> _lookup(const QMap<QString, QString> &settings, const QString &key)
{
    const auto found = settings.constFind(key);
    if (found == settings.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

InvoiceNumbering InvoiceNumbering::fromTexts(const QString &type, const std::optional<QString> &prefix,
                                             const std::optional<QString> &startNumber,
                                             const std::optional<QString> &mode, const std::optional<QString> &fyReset)
{
    InvoiceNumbering numbering;
    const QString trimmedPrefix = prefix ? prefix->trimmed() : QString();
    // Missing and blank prefixes both end up empty here and take the type's default, so a blank
    // setting does not mean "no prefix": for "grn" it gives "GRN".
    numbering.prefix = trimmedPrefix.isEmpty() ? VoucherTypeDefaults::prefixFor(type) : trimmedPrefix;

    if (startNumber) {
        bool ok = false;
        // The whole trimmed text must be a decimal number in range. "007" gives 7, while "12a", an
        // empty text or an overflowing number clears ok and leaves the start at 1.
        const qlonglong start = startNumber->trimmed().toLongLong(&ok, 10);
        if (ok)
            numbering.startNumber = start;
    }
    if (mode && mode->trimmed() == QLatin1String("manual"))
        numbering.mode = NumberingMode::manual;
    // Only the exact text "1" turns the yearly reset on; this text is not trimmed as the mode is.
    numbering.fyReset = fyReset && *fyReset == QLatin1String("1");
    return numbering;
}

InvoiceNumbering InvoiceNumbering::fromSettings(const QMap<QString, QString> &settings)
{
    return numberingFor(QStringLiteral("sale"), settings);
}

QString InvoiceNumbering::format(std::int64_t number) const
{
    return prefix.isEmpty() ? QString::number(number) : prefix + QLatin1Char('-') + QString::number(number);
}

std::optional<NumberingWindow> InvoiceNumbering::windowFor(const QDateTime &date) const
{
    if (!fyReset)
        return std::nullopt;
    // The end equals the next year's start, so neighbouring windows meet without overlapping. For
    // 10 February 2026 the window runs from 1 April 2025 up to 1 April 2026.
    return NumberingWindow{financialYearStart(date), financialYearEnd(date)};
}

NumberingKeys numberingKeysFor(const QString &type)
{
    // Sales are the exception: their keys start with "invoice", while other types use their own
    // word, as in "grn_prefix". Settings are looked up by these names, so renaming one loses the
    // value saved under it.
    const QString stem = type == QLatin1String("sale") ? QStringLiteral("invoice") : type;
    return {stem + QLatin1String("_prefix"), stem + QLatin1String("_start_number"),
            stem + QLatin1String("_numbering_mode"), stem + QLatin1String("_fy_reset")};
}

InvoiceNumbering numberingFor(const QString &type, const QMap<QString, QString> &settings)
{
    const NumberingKeys keys = numberingKeysFor(type);
    return InvoiceNumbering::fromTexts(type, _lookup(settings, keys.prefix), _lookup(settings, keys.startNumber),
                                       _lookup(settings, keys.mode), _lookup(settings, keys.fyReset));
}

std::int64_t nextNumberAfter(const std::optional<std::int64_t> &highest, std::int64_t startNumber)
{
    if (!highest)
        return startNumber;
    // A number typed in manual mode can be as large as a stored integer goes; never wrap past it.
    if (*highest == std::numeric_limits<std::int64_t>::max())
        throw std::overflow_error("No voucher number is left above " + std::to_string(*highest));
    // Taking the larger of the two lets a raised start apply at once, while a lowered one cannot
    // bring back used numbers. With start 100, a highest of 41 gives 100 and a highest of 150
    // gives 151.
    return std::max(*highest + 1, startNumber);
}

QDateTime financialYearStart(const QDateTime &date)
{
    // The year is decided by the local date: at UTC+5:30, 20:00 UTC on 31 March is already 1 April
    // and falls in the new year.
    const QDate day = date.toLocalTime().date();
    // January to March belong to the year that began the previous April, so 15 February 2026 gives
    // 2025.
    const int startYear = day.month() >= 4 ? day.year() : day.year() - 1;
    return QDateTime(QDate(startYear, 4, 1), QTime(0, 0), Qt::LocalTime);
}

QDateTime financialYearEnd(const QDateTime &date)
{
    const QDate start = financialYearStart(date).date();
    return QDateTime(QDate(start.year() + 1, 4, 1), QTime(0, 0), Qt::LocalTime);
}

QString financialYearLabel(const QDateTime &date)
{
    const int startYear = financialYearStart(date).date().year();
    // The second year is cut to two digits and padded with a zero: 2008 gives "2008-09" and 2099
    // gives "2099-00".
    return QString::number(startYear) + QLatin1Char('-') +
           QStringLiteral("%1").arg((startYear + 1) % 100, 2, 10, QLatin1Char('0'));
}

namespace {

// Being listed here has two effects: prefixFor returns the short prefix, and listedVoucherName
// prints it instead of "#". A type left out, such as "expense", gets "EXPENSE" from prefixFor.
const QMap<QString, QString> &_ownPrefixes()
{
    static const QMap<QString, QString> prefixes{
        {QStringLiteral("sale"), QStringLiteral("INV")},
        {QStringLiteral("purchase"), QStringLiteral("PUR")},
        {QStringLiteral("sales_return"), QStringLiteral("SR")},
        {QStringLiteral("purchase_return"), QStringLiteral("PR")},
        {QStringLiteral("purchase_order"), QStringLiteral("PO")},
        {QStringLiteral("grn"), QStringLiteral("GRN")},
        {QStringLiteral("quotation"), QStringLiteral("QUO")},
        {QStringLiteral("sales_order"), QStringLiteral("SO")},
        {QStringLiteral("delivery_challan"), QStringLiteral("DC")},
    };
    return prefixes;
}

} // namespace

QString VoucherTypeDefaults::prefixFor(const QString &type)
{
    return _ownPrefixes().value(type, type.toUpper());
}

bool VoucherTypeDefaults::hasOwnPrefix(const QString &type)
{
    return _ownPrefixes().contains(type);
}

QString VoucherTypeDefaults::titleFor(const QString &type)
{
    static const QMap<QString, QString> titles{
        {QStringLiteral("sale"), QStringLiteral("Sale")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("sales_return"), QStringLiteral("Sales Return")},
        {QStringLiteral("purchase_return"), QStringLiteral("Purchase Return")},
        {QStringLiteral("payment_in"), QStringLiteral("Payment In")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment Out")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other Income")},
        {QStringLiteral("production"), QStringLiteral("Production")},
        {QStringLiteral("purchase_order"), QStringLiteral("Purchase Order")},
        {QStringLiteral("grn"), QStringLiteral("GRN")},
        {QStringLiteral("quotation"), QStringLiteral("Quotation")},
        {QStringLiteral("sales_order"), QStringLiteral("Sales Order")},
        {QStringLiteral("delivery_challan"), QStringLiteral("Delivery Challan")},
    };
    return titles.value(type, type);
}

QString listedVoucherName(const QString &type, std::int64_t number, const std::optional<QString> &docNo)
{
    const QString title = VoucherTypeDefaults::titleFor(type) + QLatin1Char(' ');
    // The same blank test as in printedDocNo, so a document number of spaces counts as none in
    // both places.
    const bool typed = docNo && !docNo->trimmed().isEmpty();
    // A typed number is shown even for a type without its own prefix. Otherwise the built-in
    // prefix is used, not the one in the settings, which this function does not receive.
    if (typed || VoucherTypeDefaults::hasOwnPrefix(type))
        return title + printedDocNo(number, VoucherTypeDefaults::prefixFor(type), docNo);
    return title + QLatin1Char('#') + QString::number(number);
}

QString printedDocNo(std::int64_t number, const QString &prefix, const std::optional<QString> &docNo)
{
    if (docNo) {
        // A stored number is printed as typed apart from outer spaces, with no prefix added: "
        // A/12 " gives "A/12".
        const QString trimmed = docNo->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    // Must stay in step with InvoiceNumbering::format, which builds the same text.
    return prefix.isEmpty() ? QString::number(number) : prefix + QLatin1Char('-') + QString::number(number);
}

QString printedNumber(const QString &type, std::int64_t number, const std::optional<QString> &docNo,
                      const QMap<QString, QString> &settings)
{
    // The prefix comes from the settings passed in, so changing it also changes how older vouchers
    // without a document number read.
    return printedDocNo(number, numberingFor(type, settings).prefix, docNo);
}

std::optional<std::int64_t> trailingNumber(const QString &text)
{
    // The match takes the whole last run of digits, so "A12-0042" gives 42 and "INV-12A" gives
    // none. A hyphen before the digits is not captured, so the result is never negative.
    static const QRegularExpression trailingDigits(QStringLiteral("([0-9]+)\\s*$"));
    const QRegularExpressionMatch match = trailingDigits.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong number = match.captured(1).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}
