#pragma once

#include <QString>

#include <optional>
#include <vector>

// The 36 states and union territories by their two-digit GST state code, in code order.
struct GstState {
    QString code;
    QString name;
};

const std::vector<GstState> &gstStates();
std::optional<QString> gstStateName(const QString &code);
// "Maharashtra (27)"; the bare code when it is not in the table.
QString gstStateLabel(const QString &code);
