#include "app/app_style.h"
#include "app/app_threads.h"
#include "support/qt_test_registry.h"
#include "support/test_environment.h"
#include "support/test_helpers.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <vector>

// ui_tests                 runs every registered class
// ui_tests Class [args]    runs one class (QtTest's own arguments follow, e.g. a test function's name)
// ui_tests --list-classes  prints the class names, one a line (ctest registers one entry for each)
// ui_tests --helper Name    runs a test's child process (test_helpers.h), with the application and its style
int main(int argc, char **argv)
{
    const auto &registry = testsupport::qtTestRegistry();
    if (argc == 2 && std::strcmp(argv[1], "--list-classes") == 0) {
        for (const auto &entry : registry)
            std::printf("%s\n", entry.name.c_str());
        return 0;
    }
    testsupport::setUpTestEnvironment();
    QApplication app(argc, argv);
    app.setStyle(new AppStyle);
    keepAThreadForPainting();
    if (int exitCode = 0; testsupport::runRequestedHelper(argc, argv, exitCode))
        return exitCode;

    std::vector<char *> arguments(argv, argv + argc);
    const testsupport::QtTestEntry *only = nullptr;
    if (argc >= 2 && argv[1][0] != '-') {
        for (const auto &entry : registry)
            if (entry.name == argv[1])
                only = &entry;
        if (!only) {
            std::fprintf(stderr, "No test class named %s (ui_tests --list-classes names them)\n", argv[1]);
            return 2;
        }
        arguments.erase(arguments.begin() + 1);
    }
    int failures = 0;
    for (const auto &entry : registry) {
        if (only && &entry != only)
            continue;
        auto test = entry.make();
        failures += QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    return failures == 0 ? 0 : 1;
}
