#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The company named by the first "--company=<id>" argument with a non-blank value, trimmed.
std::optional<QString> companyIdFromArgs(const QStringList &arguments);
