/*
 * Declares the item and party list reads whose rows arrive through a QFuture.
 */
#pragma once

#include "core/items/records.h"
#include "core/parties/records.h"

#include <QFuture>

#include <vector>

class AppDatabase;

[[nodiscard]] QFuture<std::vector<Item>> pickerItems(AppDatabase &db);
[[nodiscard]] QFuture<std::vector<Party>> pickerParties(AppDatabase &db);
