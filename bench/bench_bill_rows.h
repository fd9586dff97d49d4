#pragma once

#include "core/import/bills/bill_capture_result.h"

#include <QString>

// The item rows the bill benchmarks make, as a hardware wholesaler's bill names them: ten kinds of item, some named
// long enough to wrap, each row a lot of its own.
namespace benchbill {

inline const char *const kItems[] = {"Brass hinge 4 in",
                                     "Steel bolt M8x40 zinc plated",
                                     "Cement bag 50 kg OPC 53 grade",
                                     "PVC pipe 25 mm",
                                     "Binding wire 18 gauge",
                                     "Galvanised iron pipe, medium class, threaded both ends with sockets, IS 1239",
                                     "MS angle 40x40",
                                     "Door handle SS 8 in",
                                     "Tile adhesive",
                                     "Copper wire 1.5 sqmm"};
inline const char *const kUnits[] = {"NOS", "NOS", "BAG", "MTR", "KG", "NOS", "KG", "NOS", "BAG", "MTR"};
inline constexpr int kRatePaise[] = {4500, 650, 38000, 5200, 8500, 115000, 6200, 21000, 45500, 1950};
inline constexpr int kGst[] = {18, 18, 28, 18, 18, 18, 18, 18, 18, 12};
inline constexpr int kItemKinds = 10;

// Row `n` (from 0): the item kind n mod 10 in lot n / 10 + 1, a quantity of 1 to 7, the kind's unit, rate and GST.
inline CapturedLine billRow(int n)
{
    const int k = n % kItemKinds;
    CapturedLine line;
    line.description = QString::fromLatin1(kItems[k]) + QStringLiteral(" lot ") + QString::number(n / 10 + 1);
    line.qty = n % 7 + 1;
    line.unit = QString::fromLatin1(kUnits[k]);
    line.rate = kRatePaise[k] / 100.0;
    line.gstRate = kGst[k];
    return line;
}

} // namespace benchbill
