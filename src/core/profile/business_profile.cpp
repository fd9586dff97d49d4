/*
 * Turns the text settings into an editable business profile and back. profileFromSettings fills
 * the gaps with defaults and shows numbers as text. profileWrites checks an edited profile and
 * returns either a refusal with no writes or the ordered key and value pairs, leaving the storing
 * to its caller. Both directions have to agree on key names and text formats, because what one
 * writes the other reads at the next load.
 */
#include "core/profile/business_profile.h"

#include "core/format/typed_number.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/gst/gstin.h"
#include "core/settings/settings_readers.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

// Missing and empty settings look the same through this helper; where the difference matters, the
// code below asks the map itself.
QString _text(const SettingsMap &settings, const char *key)
{
    return settings.value(QString::fromLatin1(key));
}

} // namespace

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // Empty text, decimals such as "1.5" and numbers beyond 64 bits all fail here and come back as
    // none; " 12 " gives 12.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString rateText(double rate)
{
    // The limit keeps the cast within the range of qint64 and sends infinity to the other branch.
    // So 18.0 becomes "18", while 0.5 keeps its decimals.
    if (rate == std::floor(rate) && std::abs(rate) < 1e15)
        return QString::number(qint64(rate));
    return QString::number(rate, 'g', QLocale::FloatingPointShortest);
}

QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The "e" test leaves exponent forms such as "1e+20" alone, and the "n" test does the same for
    // "nan" and "inf"; a ".0" after any of these would spoil the text. A plain 1 becomes "1.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

BusinessProfile profileFromSettings(const SettingsMap &settings)
{
    BusinessProfile p;
    p.businessName = _text(settings, "business_name");
    p.registrationType = businessRegistrationType(settings);
    p.gstin = _text(settings, "gstin");
    p.address = _text(settings, "address");
    p.phone = _text(settings, "phone");
    const InvoiceNumbering numbering = InvoiceNumbering::fromSettings(settings);
    p.invoicePrefix = numbering.prefix;
    p.startNumber = QString::number(numbering.startNumber);
    p.manualNumbering = numbering.mode == NumberingMode::manual;
    p.restartEachYear = numbering.fyReset;
    // The template gets none when the key is missing, so fromId can tell that apart from a stored
    // empty text.
    p.invoiceTemplate = InvoiceTemplate::fromId(settings.contains(QStringLiteral("invoice_template"))
                                                    ? std::optional<QString>(_text(settings, "invoice_template"))
                                                    : std::nullopt);
    p.terms = _text(settings, "terms");
    p.upiId = _text(settings, "upi_id");
    // The default covers a missing key only. A stored empty code shows as empty here, and
    // profileWrites turns it into "91" on saving.
    p.countryCode = settings.value(QStringLiteral("country_code"), QStringLiteral("91"));
    const QString opening = _text(settings, "opening_balance_date");
    if (!opening.isEmpty()) {
        // The form with milliseconds is tried first because profileWrites stores that one. Text
        // that fits neither form leaves the date unset, and the time of day is dropped.
        QDateTime at = QDateTime::fromString(opening, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(opening, Qt::ISODate);
        if (at.isValid())
            p.openingBalanceDate = at.date();
    }
    // When no state is stored, the first two digits of the stored GSTIN are offered instead, if
    // they are digits.
    p.stateCode = sellerStateCode(settings);
    p.compositionCategory = compositionCategoryFromSettings(settings);
    // With no usable stored rate this shows the default rate of the composition category.
    p.compositionRate = rateText(compositionRateFromSettings(settings));
    p.complianceLine = compositionDisclaimerFromSettings(settings);
    p.deadStockDays = QString::number(deadStockDaysFromSettings(settings));
    const auto ageing = ageingBucketDaysFromSettings(settings);
    for (size_t i = 0; i < 3; ++i)
        p.ageingDays[i] = QString::number(ageing[i]);
    return p;
}

InvoiceNumbering numberingOnScreen(const BusinessProfile &profile)
{
    InvoiceNumbering n;
    const QString prefix = profile.invoicePrefix.trimmed();
    n.prefix = prefix.isEmpty() ? QStringLiteral("INV") : prefix;
    // Blank text, decimals and numbers too large for 64 bits all start the numbering at 1.
    n.startNumber = wholeNumber(profile.startNumber).value_or(1);
    n.mode = profile.manualNumbering ? NumberingMode::manual : NumberingMode::automatic;
    n.fyReset = profile.restartEachYear;
    return n;
}

// Runs every check that can refuse the save before the first append, so a refusal always comes
// with an empty list of writes. A new check belongs above that point as well.
ProfileWrites profileWrites(const BusinessProfile &profile)
{
    ProfileWrites out;
    const bool unregistered = profile.registrationType == GstRegistrationType::unregistered;
    const bool composition = profile.registrationType == GstRegistrationType::composition;
    // An unregistered business has its GSTIN dropped: the field is stored empty, and a wrong
    // number left in it does not block the save.
    const QString gstin = unregistered ? QString() : profile.gstin.trimmed();
    // A state the user chose is kept; only an unset one is filled from the GSTIN.
    std::optional<QString> state = profile.stateCode;
    if (!state)
        state = stateCodeFromGstin(gstin);
    // An upper-case copy is checked, so small letters alone are no reason to refuse. An empty
    // GSTIN skips the check.
    if (const auto problem = gstin.isEmpty() ? std::nullopt : gstinProblem(gstin.toUpper())) {
        out.refusal = *problem;
        out.gstinRefused = true;
        return out;
    }
    // Without a GSTIN the state may stay unset, and it is then stored as empty text.
    if (!state && !gstin.isEmpty()) {
        out.refusal = QStringLiteral("Select your state — it decides CGST/SGST vs IGST");
        return out;
    }
    // A GSTIN's first two digits are the state it is registered in: a state chosen apart from them would bill
    // every local sale as inter-state.
    if (const std::optional<QString> registered = stateCodeFromGstin(gstin); registered && *registered != *state) {
        // The sentence uses %2 twice and one argument fills both. Passing all three in a single
        // arg() call keeps a percent sign in one of them from being taken for a placeholder.
        out.refusal = QStringLiteral("The GSTIN %1 is registered in %2, but the state chosen is %3: choose %2, or "
                                     "correct the GSTIN")
                          .arg(gstin.toUpper(), gstStateLabel(*registered), gstStateLabel(*state));
        return out;
    }
    // Has a value only for a composition business, so it may be read only under the same
    // condition, as the writes below do.
    std::optional<double> rate;
    if (composition) {
        rate = typedtext::parseQuantity(profile.compositionRate).number();
        // Zero is accepted as a rate; text that is no number and negative values are refused.
        if (!rate || *rate < 0) {
            out.refusal = QStringLiteral("Enter a valid composition tax rate");
            return out;
        }
    }
    const InvoiceNumbering numbering = numberingOnScreen(profile);
    auto &w = out.writes;
    w.append({QStringLiteral("business_name"), profile.businessName.trimmed()});
    w.append({QStringLiteral("gst_registration_type"), profile.registrationType.id()});
    w.append({QStringLiteral("gstin"), gstin});
    w.append({QStringLiteral("state_code"), state.value_or(QString())});
    w.append({QStringLiteral("address"), profile.address.trimmed()});
    w.append({QStringLiteral("phone"), profile.phone.trimmed()});
    w.append({QStringLiteral("invoice_prefix"), numbering.prefix});
    w.append({QStringLiteral("invoice_start_number"), QString::number(numbering.startNumber)});
    w.append({QStringLiteral("invoice_numbering_mode"),
              numbering.mode == NumberingMode::manual ? QStringLiteral("manual") : QStringLiteral("auto")});
    w.append({QStringLiteral("invoice_fy_reset"), numbering.fyReset ? QStringLiteral("1") : QStringLiteral("0")});
    w.append({QStringLiteral("invoice_template"), profile.invoiceTemplate.id()});
    w.append({QStringLiteral("terms"), profile.terms.trimmed()});
    w.append({QStringLiteral("upi_id"), profile.upiId.trimmed()});
    // The date is stored as midnight with milliseconds, the first form profileFromSettings tries.
    // No date is stored as empty text, which reads back as none.
    w.append({QStringLiteral("opening_balance_date"),
              profile.openingBalanceDate
                  ? QDateTime(*profile.openingBalanceDate, QTime(0, 0)).toString(Qt::ISODateWithMs)
                  : QString()});
    const QString country = profile.countryCode.trimmed();
    w.append({QStringLiteral("country_code"), country.isEmpty() ? QStringLiteral("91") : country});
    // For other registration types the list has no entries for these three keys, so it asks for no
    // change to what is stored under them.
    if (composition) {
        w.append({QStringLiteral("composition_category"), profile.compositionCategory.id()});
        // A rate of 1 is stored as "1.0", and the field shows it as "1" again after loading.
        w.append({QStringLiteral("composition_rate"), decimalText(*rate)});
        w.append({QStringLiteral("composition_disclaimer"), profile.complianceLine.trimmed()});
    }
    // A poor value is replaced here, not refused: blank text, "abc" or "0" are all saved as 90,
    // while "120" is kept.
    const auto dead = wholeNumber(profile.deadStockDays);
    w.append({QStringLiteral("dead_stock_days"),
              dead && *dead >= 1 ? QString::number(*dead) : QStringLiteral("90")});
    const auto a = wholeNumber(profile.ageingDays[0]);
    const auto b = wholeNumber(profile.ageingDays[1]);
    const auto c = wholeNumber(profile.ageingDays[2]);
    // The limits must start at 1 or more and rise strictly. Typed limits of 30, 60 and 60 fail,
    // and all three go back to the defaults, not just the wrong one.
    const bool ageingOk = a && b && c && *a >= 1 && *a < *b && *b < *c;
    // The text is a JSON array because ageingBucketDaysFromSettings parses it as one.
    w.append({QStringLiteral("ageing_bucket_days"),
              ageingOk ? QStringLiteral("[%1,%2,%3]").arg(*a).arg(*b).arg(*c) : QStringLiteral("[30,60,90]")});
    return out;
}
