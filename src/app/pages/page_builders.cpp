/*
 * Unpacks the route variant and calls the buildPage overload matching its type.
 */
#include "app/pages/page_builders.h"

#include "app/navigator.h"

QWidget *buildRoutePage(const Route &route, Navigator &nav)
{
    return std::visit([&nav](const auto &page) { return buildPage(page, nav); }, route);
}
