#pragma once

#include "core/items/item_id_map.h"

#include <QString>

#include <optional>

// Each item's barcode (at most one) is kept in the setting "item_barcode_map_json": a JSON object with the
// item id as member name and the normalised code as value, written like the item-to-group map.

// The stored form of a code as typed or scanned: trimmed, then upper-cased.
QString normalizeBarcode(const QString &code);

// Read like the item-to-group map: malformed text or members are skipped, never an error.
ItemIdMap decodeItemBarcodeMap(const std::optional<QString> &text);
