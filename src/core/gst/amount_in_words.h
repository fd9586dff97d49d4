#pragma once

#include <QString>

// "Rupees One Lakh Twenty Thousand and Fifty Paise Only": an amount spelt the Indian way (crore, lakh,
// thousand, hundred) for invoices, receipts and tickets. A negative amount is spelt as "Minus " and the words
// of its size; a value that is not a finite number reads as zero.
QString amountInWords(double amount);
