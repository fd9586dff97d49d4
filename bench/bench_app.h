#pragma once

#include <cstdlib>
#include <string>

// The benchmark's one application, made on first use, on the offscreen platform unless QT_QPA_PLATFORM names
// another. Never destroyed: after main, Qt's own statics may already be gone, and the application's destructor
// then ends the program with a crash (in QPointingDevice's, once a window was shown).
template <typename App> App &benchApplication(const char *name)
{
    static int argc = 1;
    static std::string program = name;
    static char *argv[] = {program.data(), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto *app = new App(argc, argv);
    return *app;
}
