#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// A read of an untrusted file in a process of its own, so that nothing the file makes its reader do can outlast
// the read or reach the program. The reading program (varnelo-pdf-reader, beside the program's own executable) is
// started fresh with posix_spawn once, so none of the program's threads, locks, descriptors or signal mask reach
// it, and it forks one reading process for each read from its one thread (reading_child.h): a read starts in a
// millisecond, and no read shares a process with another. A reading process holds itself to a processor budget
// that the work sets and raises as it learns the file's size (the program watches its processor time as well,
// where the system refuses the limit) and to a memory ceiling that counts the read alone. It is ended at once when
// the read is abandoned (ImportCancelled, as any reader ends); it ends when the program does; and a crash of the
// library it runs ends the reading process, not the program.
//
// The reading process sends what it reads in frames (reading_frames.h); the program takes each whole frame as it
// arrives (`onFrame`), so that what was read before the process was stopped is kept.

// How a read in a reading process ended.
enum class ChildEnd
{
    finished,    // the work returned
    overBudget,  // stopped at its processor-time budget, or at a wall-clock backstop for a reader that waits
    outOfMemory, // an allocation failed past the memory ceiling
    stopped,     // ended by a signal the program did not send (the system's out-of-memory killer, a user's kill)
    notStarted,  // the reading process could not be started (ChildOutcome::error says why)
    failed,      // ended any other way: a crash, an error of the work
};

struct ChildOutcome
{
    ChildEnd end = ChildEnd::failed;
    QString error;                // for notStarted: the system's words ("No such file or directory")
    qint64 peakResidentBytes = 0; // the reading process's, where it is known
};

struct ReadingJob
{
    double processorSeconds = 10; // the budget at the start; the work may raise it
    qint64 memoryBytes = qint64(3) * 1024 * 1024 * 1024;
    QByteArray arguments;   // the work's own
    QByteArrayView payload; // the file
};

// Runs the reading program on the job; frames reach `onFrame` on the calling thread. Raises ImportCancelled (the
// reader ended first) when the calling thread's read is abandoned.
ChildOutcome runReadingProcess(const ReadingJob &job, const std::function<void(QByteArrayView)> &onFrame);

// The reading program is varnelo-pdf-reader in the folder of the running executable, unless set here for a test (a
// reading program already started for another is ended).
void setReadingProgram(const QString &path);

// Reads in the calling process instead, with no budget, no ceiling and no cancel while it works: for the fuzz
// targets, whose sanitizers must see the work itself.
void setReadsInThisProcess(bool inThisProcess);
bool readsInThisProcess();
