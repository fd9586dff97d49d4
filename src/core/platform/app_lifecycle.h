#pragma once

// Ends the program: the seam through which a screen closes the application (after a restore has replaced
// the company's file), so tests can record it instead.
class AppLifecycle
{
public:
    virtual ~AppLifecycle() = default;
    virtual void exit(int code) = 0;
};
