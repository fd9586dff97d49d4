#pragma once

#include "core/format/printed_numbers.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The formatters every screen and message uses: rupees and quantities (inr, qty, with every other printed
// number in printed_numbers.h), dates and avatar initials.

// "05 Apr 2025"; the time of day is ignored.
QString dmy(const QDate &date);
QString dmy(const QDateTime &dateTime);
// The trimmed name's first character upper-cased, "?" when nothing is left.
QString initial(const QString &name);
// "Red / M", "Red" or "M": the colour and size a line sold, trimmed, as invoices, tickets and messages name
// them; "" for neither.
QString variantText(const std::optional<QString> &colour, const std::optional<QString> &size);

// A typed name as it is stored: control and format characters (newlines, tabs, bells, zero-width and
// direction marks) dropped, a tab or line break between words read as a space, runs of spaces made one,
// and the ends trimmed. Empty when nothing printable is left.
QString cleanName(const QString &typed);

// A name as part of a file name any system and archive accepts: the letters, combining marks and digits of
// every script kept (with the zero-width joiners that shape them), so "शर्मा ट्रेडर्स" stays readable, and "-"
// and "_"; runs of white space between words made one `space` ("_" in documents' names, "-" in exports');
// everything else (path separators, dots, symbols, control and format characters) dropped; at most `maxChars`
// UTF-16 units, cut only between whole characters as a reader sees them (grapheme clusters: a letter with its
// vowel signs, virama or nukta; a character outside the basic plane); a name that Windows reserves for a device (CON, NUL, COM1, LPT9 …)
// followed by "_". Empty when nothing is left. The one rule for every file name made from a stored or typed name.
QString fileNameStem(const QString &name, int maxChars = 80, QChar space = u'_');
// Whether a stem keeps anything that tells names apart: a letter or digit of any script (not only "-" and "_").
bool hasLetterOrDigit(const QString &stem);
// What names every file of a party's or an account's ledger (its PDF, its workbook, its entry in the bulk ZIP)
// in place of a name that keeps no letter or digit: "Party-12", "Account-3", followed by "-Ledger".
QString partyFileFallback(int64_t partyId);
QString accountFileFallback(int64_t accountId);

// Typed or stored text trimmed, none when nothing is left: how an optional text (a note, a description) is stored.
std::optional<QString> trimmedOrNone(const QString &text);
std::optional<QString> trimmedOrNone(const std::optional<QString> &text);

// A stored or typed value as a message quotes it: at most its first 60 characters, then "…" when there was
// more (never half of a character outside the basic plane).
QString clipForMessage(const QString &value);
