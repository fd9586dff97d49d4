/*
 * Looks up a child-process routine by name in a shared table, which static registration objects
 * fill, and hands its result back as the exit code.
 */
#include "support/test_helpers.h"

#include <cstdio>
#include <cstring>

namespace testsupport {

std::map<std::string, TestHelper> &testHelpers()
{
    // A function-local static is built on first use, whichever source file registers first.
    static std::map<std::string, TestHelper> helpers;
    return helpers;
}

bool runRequestedHelper(int argc, char **argv, int &exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], "--helper") != 0)
        return false;
    const auto found = testHelpers().find(argv[2]);
    if (found == testHelpers().end()) {
        std::fprintf(stderr, "No test helper named %s\n", argv[2]);
        exitCode = 2;
        return true;
    }
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    exitCode = found->second(arguments);
    return true;
}

} // namespace testsupport
