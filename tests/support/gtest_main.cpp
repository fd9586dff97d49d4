#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// Every test runs in Indian Standard Time on an offscreen display, whatever the machine says.
int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
