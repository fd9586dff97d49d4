#pragma once

#include <array>

// The system keys: the accounts that posting, openings and reports find by role rather than by id or code.
// Each is given to exactly one account of the default chart.
namespace SystemKey {
inline constexpr const char *cash = "cash";
inline constexpr const char *bank = "bank";
inline constexpr const char *debtors = "debtors";
inline constexpr const char *stock = "stock";
inline constexpr const char *inputCgst = "input_cgst";
inline constexpr const char *inputSgst = "input_sgst";
inline constexpr const char *inputIgst = "input_igst";
inline constexpr const char *creditors = "creditors";
inline constexpr const char *outputCgst = "output_cgst";
inline constexpr const char *outputSgst = "output_sgst";
inline constexpr const char *outputIgst = "output_igst";
inline constexpr const char *capital = "capital";
inline constexpr const char *openingEquity = "opening_equity";
inline constexpr const char *sales = "sales";
inline constexpr const char *salesReturn = "sales_return";
inline constexpr const char *roundOff = "round_off";
inline constexpr const char *purchases = "purchases";
inline constexpr const char *purchaseReturn = "purchase_return";
inline constexpr const char *directLabour = "direct_labour";
inline constexpr const char *factoryOverheads = "factory_overheads";

inline constexpr std::array<const char *, 20> all = {
    cash,        bank,       debtors,    stock,          inputCgst,    inputSgst,        inputIgst,
    creditors,   outputCgst, outputSgst, outputIgst,     capital,      openingEquity,    sales,
    salesReturn, roundOff,   purchases,  purchaseReturn, directLabour, factoryOverheads,
};
} // namespace SystemKey
