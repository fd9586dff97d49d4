#include "core/accounting/account_fields.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

int64_t accountCodeBase(AccountType type)
{
    switch (type) {
    case AccountType::asset:
        return 1000;
    case AccountType::liability:
        return 2000;
    case AccountType::equity:
        return 3000;
    case AccountType::income:
        return 4000;
    case AccountType::expense:
        return 5000;
    }
    return 5000;
}

int64_t suggestAccountCode(AccountType type, const std::vector<QString> &codesInOrder)
{
    int64_t next = accountCodeBase(type);
    for (const QString &code : codesInOrder) {
        bool ok = false;
        const qlonglong n = code.toLongLong(&ok);
        if (ok && n >= next)
            next = n + 10;
    }
    return next;
}

std::optional<double> readOpeningAmount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // A sign, the whole part (plain digits, or commas grouping the Indian or the Western way), an optional
    // fraction. "1,500", "1,50,000" and "150,000" read; "15,00" and "1,5" do not.
    static const QRegularExpression number(QStringLiteral(
        R"(^([+-]?)(\d+|\d{1,3}(?:,\d{3})+|\d{1,2}(?:,\d{2})*,\d{3})(?:\.(\d*))?$|^([+-]?)\.(\d+)$)"));
    const auto match = number.match(t);
    if (!match.hasMatch())
        return std::nullopt;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString openingAmountText(double amount)
{
    if (amount == 0)
        return {};
    if (amount == std::trunc(amount) && std::fabs(amount) < 1e15)
        return QString::number(static_cast<qlonglong>(amount)) + QStringLiteral(".0");
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}
