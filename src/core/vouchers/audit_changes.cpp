/*
 * Builds the change set of an audit row and turns a stored one into readable lines. Both addChange
 * overloads end in the JSON one, which compares through sameValue; describeChanges parses the text
 * back and words each value through shown. The order-keeping JSON type is what makes lines come
 * out in the order the keys were added.
 */
#include "core/vouchers/audit_changes.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

bool sameValue(const Json &a, const Json &b)
{
    // Two numbers compare as doubles whatever their JSON kind: 5 equals 5.0 and 10.001 equals
    // 10.004, while 10.00 and 10.01 differ.
    if (a.is_number() && b.is_number())
        return std::fabs(a.get<double>() - b.get<double>()) < 0.005;
    return a == b;
}

QString shown(const Json &v)
{
    if (v.is_null())
        return QStringLiteral("(blank)");
    if (v.is_string()) {
        const QString text = QString::fromStdString(v.get<std::string>());
        return text.trimmed().isEmpty() ? QStringLiteral("(blank)") : text;
    }
    if (v.is_number_integer())
        return QString::number(v.get<int64_t>());
    if (v.is_number_unsigned())
        return QString::number(v.get<uint64_t>());
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads 0.3.
    if (v.is_number_float())
        return QString::number(v.get<double>(), 'g', 15);
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(v.dump());
}

} // namespace

bool addChange(Json &changes, const QString &key, const Json &before, const Json &after)
{
    if (sameValue(before, after))
        return false;
    // A key already there gets the new pair but keeps its place.
    changes[key.toStdString()] = Json{{"old", before}, {"new", after}};
    return true;
}

bool addChange(Json &changes, const QString &key, const std::optional<QString> &before,
               const std::optional<QString> &after)
{
    const auto toJson = [](const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(); };
    return addChange(changes, key, toJson(before), toJson(after));
}

QStringList describeChanges(const QString &changesJson)
{
    // The false turns parse exceptions off: bad text gives a discarded value, which is not an
    // object, so the list stays empty.
    const Json decoded = Json::parse(changesJson.toStdString(), nullptr, false);
    QStringList lines;
    if (!decoded.is_object())
        return lines;
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const Json &value = it.value();
        if (value.is_object() && value.contains("old") && value.contains("new"))
            lines << name + QStringLiteral(": ") + shown(value.at("old")) + QStringLiteral(" → ") + shown(value.at("new"));
        else
            lines << name + QStringLiteral(": ") + shown(value);
    }
    return lines;
}
