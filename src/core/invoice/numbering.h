#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

enum class NumberingMode
{
    automatic, // the system gives the number
    manual,    // the user types the document number
};

// A half-open range of dates: start included, end not.
struct NumberingWindow
{
    QDateTime start;
    QDateTime end;

    bool operator==(const NumberingWindow &) const = default;
};

// The settings keys that hold one voucher type's numbering rule.
struct NumberingKeys
{
    QString prefix;
    QString startNumber;
    QString mode;
    QString fyReset;
};

// How one voucher type is numbered: a prefix printed before the number with a hyphen, the lowest number the
// counter gives, automatic or manual numbering, and whether counting starts again each financial year.
// Read from the settings texts, where anything missing or malformed takes its default.
struct InvoiceNumbering
{
    QString prefix = QStringLiteral("INV");
    std::int64_t startNumber = 1;
    NumberingMode mode = NumberingMode::automatic;
    bool fyReset = false;

    // The rule of a type from the stored texts of its four keys (absent when the key is missing).
    static InvoiceNumbering fromTexts(const QString &type, const std::optional<QString> &prefix,
                                      const std::optional<QString> &startNumber, const std::optional<QString> &mode,
                                      const std::optional<QString> &fyReset);
    // The sales rule, from the "invoice_*" keys.
    static InvoiceNumbering fromSettings(const QMap<QString, QString> &settings);

    QString format(std::int64_t number) const;
    // The financial year of the date when numbers reset every year, else none (numbers count over all time).
    std::optional<NumberingWindow> windowFor(const QDateTime &date) const;

    bool operator==(const InvoiceNumbering &) const = default;
};

NumberingKeys numberingKeysFor(const QString &type);
InvoiceNumbering numberingFor(const QString &type, const QMap<QString, QString> &settings);

// The next number of a type given the highest number already stored in its window (none when there is none).
// Throws std::overflow_error when the highest stored number leaves no number above it.
std::int64_t nextNumberAfter(const std::optional<std::int64_t> &highest, std::int64_t startNumber);

// The financial year runs from 1 April, local midnight, to the next 1 April.
QDateTime financialYearStart(const QDateTime &date);
QDateTime financialYearEnd(const QDateTime &date);
// "2025-26" for any date from 1 April 2025 to 31 March 2026.
QString financialYearLabel(const QDateTime &date);

// Per-type defaults that do not depend on the company's settings.
class VoucherTypeDefaults
{
public:
    static QString prefixFor(const QString &type);
    // Whether the type has a document prefix of its own ("PUR"), not merely its upper-cased type word.
    static bool hasOwnPrefix(const QString &type);
    // How a voucher is named by its type ("Sales Return"); an unlisted type is named by its stored word.
    static QString titleFor(const QString &type);
};

// The number printed on a voucher: its stored document number when it has one, else the prefix and number.
QString printedDocNo(std::int64_t number, const QString &prefix, const std::optional<QString> &docNo);

// The number a voucher's papers and texts print (its invoice, ticket, messages, registers, GSTR-1): its stored
// document number when it has one, else its type's numbering prefix (numberingFor: the stored prefix trimmed,
// the type's default when missing or blank), a hyphen and its number. A bill stored without a document number
// therefore reads as its invoice printed it.
QString printedNumber(const QString &type, std::int64_t number, const std::optional<QString> &docNo,
                      const QMap<QString, QString> &settings);

// How a list names a voucher other than a sale: its type's title and printed number ("Purchase PUR-7"); a type
// without a prefix of its own shows its number after "#" ("Payment In #3"), never its stored type word.
QString listedVoucherName(const QString &type, std::int64_t number, const std::optional<QString> &docNo);

// The digits that end the text ("INV-042" gives 42); none when it does not end in a digit or they overflow.
std::optional<std::int64_t> trailingNumber(const QString &text);
