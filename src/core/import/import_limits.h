#pragma once

#include "core/format/money.h"
#include "core/import/import_text.h"

#include <QString>
#include <QStringView>

// How much of an imported file comes into the books. Texts are cut to lengths a person can still read and a
// company file can hold without growing by the size of the file; amounts past the largest the forms take
// (kMaxAmount) are refused row by row, so no import road leads a voucher past it.

// A bank line's narration (and the notes of a voucher posted from it).
inline constexpr qsizetype kMaxImportedNarration = 1000;
// A reference: a bank line's cheque or reference text, an invoice number.
inline constexpr qsizetype kMaxImportedReference = 1000;
// A name: a party, a supplier, an item, a sheet. The party and item names' own columns hold 120 characters.
inline constexpr qsizetype kMaxImportedName = 120;
// A voucher's notes made by an import.
inline constexpr qsizetype kMaxImportedNotes = 2000;
// An item line's description as a bill writes it, all its lines and words: the purchase line carries it whole,
// while the item's name takes what fits of it.
inline constexpr qsizetype kMaxImportedDescription = 1000;
// One cell of a table file, one string or line of a PDF's text: above every cap here, so each is cut only
// where it is used, and a huge cell costs no more than this.
inline constexpr qsizetype kMaxImportedCell = 4000;

// An amount an import may bring in: a finite number at most kMaxAmount either way.
inline bool isImportableAmount(double amount)
{
    return amount >= -kMaxAmount && amount <= kMaxAmount;
}

// The row error of an amount an import refuses: "Amount too large: {amount} (₹10,00,00,00,000 at most)", the
// amount as the file writes it (its first 40 characters).
QString amountTooLargeText(const QString &amount);
// The same for an amount worked out or stored, written as inr writes it.
QString amountTooLargeText(double amount);
