#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// A read of an untrusted file in a process of its own, so that nothing the file makes its reader do can outlast
// the read: the child is ended at once when the read is abandoned (ImportCancelled, as any reader ends), its
// processor time is held to a budget the work itself sets and raises as it learns the file's size, its memory to
// a ceiling, and a crash of the library it runs ends the child, not the program.
//
// The child runs `work`, which sends what it reads to the parent in frames through a ChildChannel; the parent
// takes each whole frame as it arrives (`onFrame`), so that what the child read before it was stopped is kept.

// The child's side of the pipe.
class ChildChannel
{
public:
    explicit ChildChannel(int fd) : m_fd(fd) {}
    // A channel that hands each frame straight to `direct` (work run in the calling process).
    explicit ChildChannel(std::function<void(QByteArrayView)> direct) : m_direct(std::move(direct)) {}

    // Sends one frame (the parent gets it whole or not at all).
    void send(QByteArrayView frame);
    // Lets the child spend up to this many seconds of processor time in all, counted from its start.
    void allowProcessorSeconds(double seconds);

private:
    int m_fd = -1;
    std::function<void(QByteArrayView)> m_direct;
};

// How a read in a child process ended.
enum class ChildEnd
{
    finished,   // the work returned
    overBudget, // stopped at its processor-time budget, or at a wall-clock backstop for a child that waits
    failed,     // ended any other way: a crash, a failed allocation past the memory ceiling, an error
};

struct ChildLimits
{
    double processorSeconds = 10; // the budget at the child's start; the work may raise it
    qint64 memoryBytes = qint64(4) * 1024 * 1024 * 1024;
};

// Forks a child that runs `work` and ends; frames reach `onFrame` on the calling thread. Raises ImportCancelled
// (the child ended first) when the calling thread's read is abandoned.
//
// setReadsInThisProcess(true) runs the work in the calling process instead, with no budget, no ceiling and no
// cancel while it works: for the fuzz targets, whose sanitizers must see the work itself.
ChildEnd runInChildProcess(const ChildLimits &limits, const std::function<void(ChildChannel &)> &work,
                           const std::function<void(QByteArrayView)> &onFrame);

void setReadsInThisProcess(bool inThisProcess);
