#pragma once

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// Child processes a test starts from its own executable (`core_tests --helper <name> args...`). A helper is
// not a test: ctest never lists it and it runs only when a test asks for it.
namespace testsupport {

using TestHelper = std::function<int(const QStringList &arguments)>;
std::map<std::string, TestHelper> &testHelpers();

struct TestHelperRegistration {
    TestHelperRegistration(const char *name, TestHelper helper) { testHelpers().emplace(name, std::move(helper)); }
};

// The arguments that make this executable run the named helper.
inline QStringList helperArguments(const char *name, const QStringList &arguments = {})
{
    return QStringList{QStringLiteral("--helper"), QString::fromUtf8(name)} + arguments;
}

// Runs the helper named on the command line, if there is one; returns whether it did (and its exit code).
bool runRequestedHelper(int argc, char **argv, int &exitCode);

} // namespace testsupport

#define VARNELO_TEST_HELPER(name)                                                                                      \
    static int name(const QStringList &arguments);                                                                     \
    static testsupport::TestHelperRegistration s_helper_##name(#name, name);                                           \
    static int name(const QStringList &arguments)
