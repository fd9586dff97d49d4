#pragma once

#include <fstream>
#include <string>

// The process's resident memory from /proc/self/status, in MB: its peak (VmHWM) and its current size (VmRSS);
// resetProcessPeak starts a new peak from the current size.
inline double processStatusMb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}
inline double processPeakMb()
{
    return processStatusMb("VmHWM:");
}
inline double processCurrentMb()
{
    return processStatusMb("VmRSS:");
}
inline void resetProcessPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
