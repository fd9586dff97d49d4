/*
 * Holds the list of unit codes as "CODE-DESCRIPTION" strings, built on the first call and handed
 * out by const reference, so callers share one copy that lives until the program ends.
 */
#include "core/inventory/uqc_codes.h"

const QStringList &uqcCodes()
{
    // The entries run in alphabetical order except OTH-OTHERS, which stands last, so a binary
    // search over the whole list would not be valid. Each code is the three letters before the
    // hyphen, and no code occurs twice. Descriptions may hold spaces, as in "BOU-BILLION OF
    // UNITS". The default units repeat some of these strings in full, "MLT-MILILITRE" among them.
    static const QStringList codes = {
        QStringLiteral("BAG-BAGS"),          QStringLiteral("BAL-BALE"),
        QStringLiteral("BDL-BUNDLES"),       QStringLiteral("BKL-BUCKLES"),
        QStringLiteral("BOU-BILLION OF UNITS"), QStringLiteral("BOX-BOX"),
        QStringLiteral("BTL-BOTTLES"),       QStringLiteral("BUN-BUNCHES"),
        QStringLiteral("CAN-CANS"),          QStringLiteral("CBM-CUBIC METERS"),
        QStringLiteral("CCM-CUBIC CENTIMETERS"), QStringLiteral("CMS-CENTIMETERS"),
        QStringLiteral("CTN-CARTONS"),       QStringLiteral("DOZ-DOZEN"),
        QStringLiteral("DRM-DRUM"),          QStringLiteral("GGK-GREAT GROSS"),
        QStringLiteral("GMS-GRAMMES"),       QStringLiteral("GRS-GROSS"),
        QStringLiteral("GYD-GROSS YARDS"),   QStringLiteral("KGS-KILOGRAMS"),
        QStringLiteral("KLR-KILOLITRE"),     QStringLiteral("KME-KILOMETRE"),
        QStringLiteral("LTR-LITRES"),        QStringLiteral("MLT-MILILITRE"),
        QStringLiteral("MTR-METERS"),        QStringLiteral("MTS-METRIC TON"),
        QStringLiteral("NOS-NUMBERS"),       QStringLiteral("PAC-PACKS"),
        QStringLiteral("PCS-PIECES"),        QStringLiteral("PRS-PAIRS"),
        QStringLiteral("QTL-QUINTAL"),       QStringLiteral("ROL-ROLLS"),
        QStringLiteral("SET-SETS"),          QStringLiteral("SQF-SQUARE FEET"),
        QStringLiteral("SQM-SQUARE METERS"), QStringLiteral("SQY-SQUARE YARDS"),
        QStringLiteral("TBS-TABLETS"),       QStringLiteral("TGM-TEN GROSS"),
        QStringLiteral("THD-THOUSANDS"),     QStringLiteral("TON-TONNES"),
        QStringLiteral("TUB-TUBES"),         QStringLiteral("UGS-US GALLONS"),
        QStringLiteral("UNT-UNITS"),         QStringLiteral("YDS-YARDS"),
        QStringLiteral("OTH-OTHERS"),
    };
    return codes;
}
