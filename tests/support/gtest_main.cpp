/*
 * Prepares the test environment and a Qt GUI application, then runs either a requested helper or
 * the GoogleTest suite.
 */
#include "support/test_environment.h"
#include "support/test_helpers.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testsupport::setUpTestEnvironment();
    QGuiApplication app(argc, argv);
    if (int exitCode = 0; testsupport::runRequestedHelper(argc, argv, exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
