/*
 * Finds a route's page id through the type its variant holds.
 */
#include "features/common/routes.h"

QString routeId(const Route &route)
{
    return std::visit([](const auto &page) { return QString::fromLatin1(std::decay_t<decltype(page)>::id); }, route);
}
