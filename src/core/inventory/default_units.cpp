/*
 * Supplies the starting units as one table, built on the first call and shared by reference with
 * later callers. The third value of each row is spelled exactly like an entry of uqcCodes(), so a
 * change of spelling must be made in both lists.
 */
#include "core/inventory/default_units.h"

// The third value does not identify a row: HRS and OTH both carry OTH-OTHERS. Inserting a row in
// the middle shifts the place of each row after it.
const std::vector<SeedUnit> &defaultUnits()
{
    // The seed codes are not the UQC codes: KG carries KGS, ML carries MLT, HRS carries OTH.
    static const std::vector<SeedUnit> units = {
        {"PCS", "Pieces", "PCS-PIECES"},
        {"NOS", "Numbers", "NOS-NUMBERS"},
        {"KG", "Kilograms", "KGS-KILOGRAMS"},
        {"GM", "Grams", "GMS-GRAMMES"},
        {"QTL", "Quintal", "QTL-QUINTAL"},
        {"TON", "Tonnes", "TON-TONNES"},
        {"LTR", "Litres", "LTR-LITRES"},
        {"ML", "Millilitres", "MLT-MILILITRE"},
        {"MTR", "Metres", "MTR-METERS"},
        {"CM", "Centimetres", "CMS-CENTIMETERS"},
        {"SQF", "Square Feet", "SQF-SQUARE FEET"},
        {"SQM", "Square Metres", "SQM-SQUARE METERS"},
        {"CBM", "Cubic Metres", "CBM-CUBIC METERS"},
        {"BOX", "Box", "BOX-BOX"},
        {"BAG", "Bags", "BAG-BAGS"},
        {"BDL", "Bundles", "BDL-BUNDLES"},
        {"BTL", "Bottles", "BTL-BOTTLES"},
        {"CTN", "Cartons", "CTN-CARTONS"},
        {"DOZ", "Dozen", "DOZ-DOZEN"},
        {"PAC", "Packs", "PAC-PACKS"},
        {"PRS", "Pairs", "PRS-PAIRS"},
        {"ROL", "Rolls", "ROL-ROLLS"},
        {"SET", "Sets", "SET-SETS"},
        {"TUB", "Tubes", "TUB-TUBES"},
        {"UNT", "Units", "UNT-UNITS"},
        {"HRS", "Hours", "OTH-OTHERS"},
        {"OTH", "Others", "OTH-OTHERS"},
    };
    return units;
}
