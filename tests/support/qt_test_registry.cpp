#include "support/qt_test_registry.h"

namespace testsupport {

std::vector<QtTestFactory> &qtTestRegistry()
{
    static std::vector<QtTestFactory> registry;
    return registry;
}

} // namespace testsupport
