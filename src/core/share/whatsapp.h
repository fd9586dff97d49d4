#pragma once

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

// Opens the click-to-chat link with the text; when the link cannot be opened, hands the text alone to the
// share sheet. Never throws.
SendOutcome sendWhatsAppText(UrlLauncher &launcher, ShareSheet &share, const QString &text,
                             const std::optional<QString> &phone, const QString &callingCode);

// The short message a screen shows for an outcome; empty for an opened chat.
QString sendOutcomeMessage(SendOutcome outcome);
