#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The printed number of a run on the production screens: its document number when one is stored, else
// "MFG-" and its number.
QString productionDocNo(int64_t number, const std::optional<QString> &docNo);
