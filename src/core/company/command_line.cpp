/*
 * Scans the arguments in order and passes over a blank "--company=", so that a later one can still
 * name the company.
 */
#include "core/company/command_line.h"

std::optional<QString> companyIdFromArgs(const QStringList &arguments)
{
    static const QString prefix = QStringLiteral("--company=");
    for (const QString &argument : arguments) {
        if (!argument.startsWith(prefix))
            continue;
        const QString value = argument.mid(prefix.size()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}
