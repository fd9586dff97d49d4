/*
 * Holds the GST state table and turns a code into a name or a display label. The label is built
 * from the name lookup, which scans the one shared table, so an entry added there reaches both.
 */
#include "core/gst/gst_states.h"

const std::vector<GstState> &gstStates()
{
    // Built once, on the first call, and kept until the program ends. Codes 25 and 28 have no
    // entry, so a position in the list is not a code.
    static const std::vector<GstState> states{
        {"01", "Jammu & Kashmir"},
        {"02", "Himachal Pradesh"},
        {"03", "Punjab"},
        {"04", "Chandigarh"},
        {"05", "Uttarakhand"},
        {"06", "Haryana"},
        {"07", "Delhi"},
        {"08", "Rajasthan"},
        {"09", "Uttar Pradesh"},
        {"10", "Bihar"},
        {"11", "Sikkim"},
        {"12", "Arunachal Pradesh"},
        {"13", "Nagaland"},
        {"14", "Manipur"},
        {"15", "Mizoram"},
        {"16", "Tripura"},
        {"17", "Meghalaya"},
        {"18", "Assam"},
        {"19", "West Bengal"},
        {"20", "Jharkhand"},
        {"21", "Odisha"},
        {"22", "Chhattisgarh"},
        {"23", "Madhya Pradesh"},
        {"24", "Gujarat"},
        {"26", "Dadra & Nagar Haveli and Daman & Diu"},
        {"27", "Maharashtra"},
        {"29", "Karnataka"},
        {"30", "Goa"},
        {"31", "Lakshadweep"},
        {"32", "Kerala"},
        {"33", "Tamil Nadu"},
        {"34", "Puducherry"},
        {"35", "Andaman & Nicobar"},
        {"36", "Telangana"},
        {"37", "Andhra Pradesh"},
        {"38", "Ladakh"},
    };
    return states;
}

std::optional<QString> gstStateName(const QString &code)
{
    for (const GstState &state : gstStates()) {
        // The text must be equal: "7" does not find "07".
        if (state.code == code)
            return state.name;
    }
    return std::nullopt;
}

QString gstStateLabel(const QString &code)
{
    const auto name = gstStateName(code);
    return name ? *name + QStringLiteral(" (") + code + QLatin1Char(')') : code;
}
