#pragma once

#include "core/import/pdf/reading_frames.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// The reading program's side (reading_process.h): a program the program starts fresh (never a copy of the running
// program, whose other threads may hold locks the copy would wait on forever), which forks one reading process
// from its one thread for each read. A reading process takes its request, holds itself to the request's budget and
// ceiling, does its work and ends.

// The reading process's side of the pipe of frames.
class ChildChannel
{
public:
    explicit ChildChannel(int fd) : m_fd(fd) {}
    // A channel that hands each frame straight to `direct` (work run in the calling process).
    explicit ChildChannel(std::function<void(QByteArrayView)> direct) : m_direct(std::move(direct)) {}

    // Sends one frame (the program gets it whole or not at all).
    void send(QByteArrayView frame);
    // Lets the reading process spend up to this many seconds of processor time in all, counted from its start.
    void allowProcessorSeconds(double seconds);
    // The work runs in the calling process (no reading process of its own).
    bool inThisProcess() const { return bool(m_direct); }

private:
    int m_fd = -1;
    std::function<void(QByteArrayView)> m_direct;
};

// What a reading process was asked to do.
struct ChildRequest
{
    QByteArray arguments;
    QByteArray payload; // the file, mapped from the request without a copy
};

// The reading program's life: every signal at its default and none blocked, no descriptor but its standard input
// (the program's socket); `prepare` runs once; then for each order a reading process is forked that runs `work` on
// its request and ends (with readingOutOfMemory where an allocation fails past its ceiling, readingFailed where
// the work raises). The reading processes end with the reading program, and it ends when the program closes its
// socket (the program has ended).
[[noreturn]] void serveReadingOrders(const std::function<void()> &prepare,
                                     const std::function<void(const ChildRequest &, ChildChannel &)> &work);

// Sets the process's processor budget to `seconds` where its hard limit allows; returns false where the system
// refuses (the program's own clock then holds the budget).
bool setProcessorBudget(double seconds);

// Holds the process's address space to what it holds now and `bytes` more, under the hard limit it was given;
// nothing where bytes is 0.
void setProcessMemoryCeiling(qint64 bytes);
// What the process may still take under its ceiling, in bytes; 0 where it has none.
qint64 processMemoryLeft();
