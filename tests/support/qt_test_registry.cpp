/*
 * Holds the one shared list, built on first call so static registrations can append in any order.
 */
#include "support/qt_test_registry.h"

namespace testsupport {

std::vector<QtTestEntry> &qtTestRegistry()
{
    static std::vector<QtTestEntry> registry;
    return registry;
}

} // namespace testsupport
