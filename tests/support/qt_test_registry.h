#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Screen test classes register here so one executable holds them all; ctest runs each class on its own
// (`ui_tests ClassName`), on a fresh object.
namespace testsupport {

struct QtTestEntry {
    std::string name;
    std::function<std::unique_ptr<QObject>()> make;
};
std::vector<QtTestEntry> &qtTestRegistry();

template <class T> struct QtTestRegistration {
    explicit QtTestRegistration(const char *name)
    {
        qtTestRegistry().push_back({name, [] { return std::make_unique<T>(); }});
    }
};

} // namespace testsupport

#define VARNELO_QTEST(Class) static testsupport::QtTestRegistration<Class> s_register_##Class(#Class);
