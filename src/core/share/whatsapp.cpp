/*
 * Turns a typed phone number into a click-to-chat link and hands a message to WhatsApp, with the
 * share sheet as the second choice. The number comes from toWhatsAppNumber, goes into whatsAppLink
 * and is opened by sendText, whose outcome sendOutcomeMessage puts into words. PDFs skip the link
 * and go straight to the share sheet.
 */
#include "core/share/whatsapp.h"

#include "core/platform/share_sheet.h"
#include "core/platform/url_launcher.h"

#include <QUrlQuery>

namespace {

QString _digits(const QString &text)
{
    // Only ASCII digits count, so spaces, brackets and digits of other scripts drop out: "(022)
    // 2345-6789" gives 02223456789.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

std::optional<QString> _ifLength(const QString &digits)
{
    // Both ends are included; 15 digits is the longest international number E.164 allows.
    if (digits.size() >= 8 && digits.size() <= 15)
        return digits;
    return std::nullopt;
}

} // namespace

std::optional<QString> toWhatsAppNumber(const std::optional<QString> &phone, const QString &callingCode)
{
    if (!phone)
        return std::nullopt;
    const QString trimmed = phone->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Must be read before _digits, which drops the sign.
    const bool plus = trimmed.startsWith(QLatin1Char('+'));
    QString digits = _digits(trimmed);
    if (digits.isEmpty())
        return std::nullopt;
    const QString code = _digits(callingCode);
    if (code.isEmpty())
        return std::nullopt;
    if (plus)
        return _ifLength(digits);
    // "00" is the dialled form of "+". This test has to come before the leading zeros are
    // stripped, or the number would be taken for a national one.
    if (digits.startsWith(QLatin1String("00")))
        return _ifLength(digits.mid(2));
    int zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits = digits.mid(zeros);
    if (digits.isEmpty())
        return std::nullopt;
    // More than 10 digits are taken to hold a country code already. Up to 10 get the calling code:
    // with "91", 02223456789 loses its zero and becomes 912223456789, while 5 digits make only 7
    // and give none.
    if (digits.size() > 10)
        return digits.size() <= 15 ? std::optional<QString>(digits) : std::nullopt;
    return _ifLength(code + digits);
}

bool canWhatsApp(const std::optional<QString> &phone, const QString &callingCode)
{
    return toWhatsAppNumber(phone, callingCode).has_value();
}

QUrl whatsAppLink(const std::optional<QString> &number, const QString &text)
{
    // Letters, digits and - _ . ! ~ * ' ( ) stay as they are; everything else, UTF-8, is percent-encoded.
    const QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral("-_.!~*'()"));
    // The encoded text is pure ASCII, so Latin-1 loses nothing, and an "&" in the message is
    // already %26 and cannot start another query item.
    const QString address = QStringLiteral("https://wa.me/") + number.value_or(QString()) + QStringLiteral("?text=") +
                            QString::fromLatin1(encoded);
    // Parsed as already encoded, so the percent signs are not encoded a second time.
    return QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
}

SendOutcome WhatsAppSender::sendText(const QString &text, const std::optional<QString> &phone,
                                     const QString &callingCode) const
{
    const auto number = toWhatsAppNumber(phone, callingCode);
    bool opened = false;
    // An exception counts as a link that did not open, so the share sheet still gets its turn.
    try {
        opened = m_launcher.openUrl(whatsAppLink(number, text));
    } catch (...) {
        opened = false;
    }
    if (opened)
        return number ? SendOutcome::openedChat : SendOutcome::openedPicker;
    try {
        return m_share.shareText(text).completed ? SendOutcome::sharedInstead : SendOutcome::failed;
    } catch (...) {
        return SendOutcome::failed;
    }
}

bool WhatsAppSender::sharePdf(const QByteArray &bytes, const QString &fileName,
                              [[maybe_unused]] const QString &subject) const
{
    try {
        return m_share.shareFile(bytes, fileName).completed;
    } catch (...) {
        return false;
    }
}

QString invoicePdfNameFor(const QString &printedNumber)
{
    QString safe = printedNumber;
    // Replaced one for one, so the length stays the same; an empty number gives "invoice_.pdf".
    for (QChar &c : safe) {
        const bool kept = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                          c == QLatin1Char('-');
        if (!kept)
            c = QLatin1Char('-');
    }
    return QStringLiteral("invoice_") + safe + QStringLiteral(".pdf");
}

QString sendOutcomeMessage(SendOutcome outcome)
{
    switch (outcome) {
    case SendOutcome::openedChat:
        return {};
    case SendOutcome::openedPicker:
        return QStringLiteral("No phone number saved for this party \u2014 pick the contact in WhatsApp");
    case SendOutcome::sharedInstead:
        return QStringLiteral("WhatsApp not found \u2014 choose another app to send it");
    case SendOutcome::failed:
        return QStringLiteral("Could not open WhatsApp or the share sheet");
    }
    return {};
}
