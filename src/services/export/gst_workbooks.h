#pragma once

#include "core/export/xlsx_writer.h"
#include "data/database/gst/gst_returns.h"

#include <QString>

// The month's GST figures as workbooks. GSTR-1 writes a summary sheet of its own and then "b2b", "b2cl",
// "b2cs", "hsn" and "docs" with the column names of the GST portal's offline tool (header in row 1, no title
// block); cess is never computed and written as 0. Amounts are the reports' own, summed in paise, so every amount
// cell holds an exact two-decimal value.

// `companyGstin`: the "gstin" setting as stored, "(not set)" on the summary when empty.
Workbook gstr1Workbook(const gst_returns::Gstr1Report &report, const QString &businessName,
                       const QString &companyGstin);
// "Summary" (by rate, the totals, the credit and what cannot be claimed yet) and "Register" (one row per bill).
Workbook inputCreditWorkbook(const gst_returns::InputCreditReport &report, const QString &businessName);

// A rate as a whole-number label: 18 → "18%", 2.5 → "3%", 0.25 → "0%".
QString gstRateLabel(double rate);
