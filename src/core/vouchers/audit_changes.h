#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The change set of an audit row: a JSON object whose keys name what changed, in the order found, each value
// {"old": before, "new": after} (or a bare value).

// Adds key: {"old", "new"} when the two differ; a pair of numbers closer than half a paisa is no change.
// Returns whether it added the key.
bool addChange(nlohmann::ordered_json &changes, const QString &key, const nlohmann::ordered_json &before,
               const nlohmann::ordered_json &after);
// Text values, with none stored as JSON null.
bool addChange(nlohmann::ordered_json &changes, const QString &key, const std::optional<QString> &before,
               const std::optional<QString> &after);

// One line per key in stored order: "key: old → new", or "key: value" for a bare value; a null or blank value
// reads "(blank)". Text that is not a JSON object gives no lines.
QStringList describeChanges(const QString &changesJson);
