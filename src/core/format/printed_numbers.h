#pragma once

#include <QString>

// How numbers are written wherever they are read: invoices, receipts, statements, ledgers, tickets, messages,
// workbooks and screens. Every form of money, quantity and GST rate has its one writer here, so a document and
// a ticket of the same voucher can never disagree on a figure.

// ---- Money

// "12,34,567.50", "-500.00", "0.00": rounded to the paisa (halves away from zero), two decimals, Indian digit
// grouping, "-" before a negative amount and never before zero. Documents and tickets print amounts so.
QString amountText(double amount);
// "Rs. 1,180.00": documents and tickets never print the rupee sign (a receipt printer cannot).
QString rupeesText(double amount);
// "₹12,34,567.89", "-₹500.00": the sign before the rupee sign; for screens and messages.
QString inr(double amount);

// ---- Quantities

// "1,234.5", "0.125", "2": thousands grouped in threes, at most three decimals, trailing zeros dropped; for
// screens and messages.
QString qty(double quantity);
// "1,500.00", "2.50", "0.125", "1.005": a quantity as a document's item table prints it: Indian grouping, two
// decimals, three when the quantity has a third, so the printed quantity times the printed rate still gives
// the printed amount.
QString quantityText(double quantity);
// "1500", "2.50", "1,234.50", "0.125": a whole quantity as bare digits, any other as quantityText.
QString compactQuantityText(double quantity);
// "1500", "1234.50", "0.125": as compactQuantityText without digit grouping; for tickets.
QString ticketQuantityText(double quantity);

// ---- GST rates

// "18", "0.25", "1.5", "0": a rate as charged, to two decimals with trailing zeros dropped. Printing 0.25 % as
// 0 or 1.5 % as 2 would make a tax invoice misstate the rate.
QString gstRateText(double rate);
// "18%", "0.25%", "1.5%": gstRateText with its percent sign, wherever a rate is shown beside an item or an
// expense.
QString gstPercentText(double rate);
// "18", "3" for 2.5, "0" for 0.25: a rate rounded to a whole percent, halves upward, as the GST return sheets
// and their report tables name a rate.
QString wholeGstRateText(double rate);

// ---- Percents

// "12.25%", "10%", "33.333%": a percent as it was entered (a discount), to three decimals with trailing zeros
// dropped, so the printed percent of a price gives the printed amount.
QString percentText(double percent);
