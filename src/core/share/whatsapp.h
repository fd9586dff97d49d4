#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class ShareSheet;
class UrlLauncher;

// A phone number as typed on a party, made into the international digits WhatsApp expects, with the
// company's calling code ("91") put in front of a national number. None when the phone is missing or blank,
// has no digits, or does not make 8 to 15 digits; none for every phone when the calling code has no digit.
// A number written with "+" or "00" keeps its own country code.
std::optional<QString> toWhatsAppNumber(const std::optional<QString> &phone, const QString &callingCode);
bool canWhatsApp(const std::optional<QString> &phone, const QString &callingCode);

// WhatsApp's click-to-chat link: the number as its path (none: the user picks the contact) and the message
// percent-encoded as UTF-8 in the query key "text".
QUrl whatsAppLink(const std::optional<QString> &number, const QString &text);

// How handing a text to WhatsApp went.
enum class SendOutcome {
    openedChat,    // the link opened on the party's chat
    openedPicker,  // the link opened without a number: the user picks the contact
    sharedInstead, // the link did not open; the text went to the share sheet
    failed,        // neither worked
};

// Hands messages and PDFs to WhatsApp or, failing that, to the share sheet. The one sender every screen uses;
// it holds only the two platform seams.
class WhatsAppSender
{
public:
    WhatsAppSender(UrlLauncher &launcher, ShareSheet &share) : m_launcher(launcher), m_share(share) {}

    // Opens the click-to-chat link with the text for the phone made into a number with the company's calling
    // code; when the link cannot be opened, hands the text alone to the share sheet. Never throws.
    SendOutcome sendText(const QString &text, const std::optional<QString> &phone, const QString &callingCode) const;
    // Hands a PDF held in memory to the share sheet under `fileName`; false when that fails or the user
    // cancels. The desktop share sheet has no subject line, so `subject` only names what is shared. Never
    // throws.
    bool sharePdf(const QByteArray &bytes, const QString &fileName, const QString &subject) const;

private:
    UrlLauncher &m_launcher;
    ShareSheet &m_share;
};

// "invoice_" + the printed number with every character other than A–Z, a–z, 0–9, "_" and "-" made "-" (no
// path separator, dot or control character survives) + ".pdf": "A/12 B" gives invoice_A-12-B.pdf.
QString invoicePdfNameFor(const QString &printedNumber);

// The short message a screen shows for an outcome; empty for an opened chat.
QString sendOutcomeMessage(SendOutcome outcome);
