/*
 * Normalises barcode text and reads stored barcode maps through the item-group map decoder.
 */
#include "core/items/item_barcodes.h"

#include "core/items/item_groups.h"

QString normalizeBarcode(const QString &code)
{
    return code.trimmed().toUpper();
}

ItemIdMap decodeItemBarcodeMap(const std::optional<QString> &text)
{
    return decodeItemGroupMap(text);
}
