#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Screen test classes register here so one executable runs them all, each on a fresh object.
namespace testsupport {

using QtTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<QtTestFactory> &qtTestRegistry();

template <class T> struct QtTestRegistration {
    QtTestRegistration() { qtTestRegistry().push_back([] { return std::make_unique<T>(); }); }
};

} // namespace testsupport

#define VARNELO_QTEST(Class) static testsupport::QtTestRegistration<Class> s_register_##Class;
