#include "core/import/pdf/reading_process.h"

#include "core/import/import_cancel.h"

#include <QElapsedTimer>

#include <atomic>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNELO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VARNELO_SANITIZED 1
#endif
#endif

namespace {

// How often the parent looks at the abandon flag and the clock while the child works.
constexpr int kLookEveryMs = 40;
// A child that has used little processor time but long wall-clock time is waiting on something that will not
// come: it is stopped after this many times its budget, and kBackstopSeconds more, of wall-clock time.
constexpr double kBackstopShare = 4;
constexpr double kBackstopSeconds = 10;

// A frame: its kind, its length, its bytes.
enum : quint8
{
    _dataFrame = 0,
    _budgetFrame = 1,
};

bool _writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void _sendFrame(int fd, quint8 kind, QByteArrayView bytes)
{
    char head[5];
    head[0] = char(kind);
    const quint32 length = quint32(bytes.size());
    std::memcpy(head + 1, &length, 4);
    if (!_writeAll(fd, head, sizeof head) || !_writeAll(fd, bytes.data(), size_t(bytes.size())))
        ::_exit(3); // the parent has gone or stopped listening
}

void _setProcessorLimit(double seconds)
{
    rlimit limit{};
    limit.rlim_cur = rlim_t(std::ceil(std::max(seconds, 1.0)));
    // Past the soft limit SIGXCPU ends the child. The hard limit stays open: a process that is not root may not
    // raise it again, and the budget is raised once the page count is known.
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_CPU, &limit);
}

// Ends the child when it outlives the parent's interest: the parent ends it itself, and a parent that dies
// takes it along.
void _becomeChild(pid_t parent, int channel, const ChildLimits &limits)
{
    // Another read forked at the same time holds no end of this pipe, nor this child one of its: the files the
    // parent had open are not the child's.
    if (channel > 3)
        ::close_range(3, unsigned(channel) - 1, 0);
    ::close_range(unsigned(channel) + 1, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(3);
    std::signal(SIGPIPE, SIG_IGN);
    // A crash ends the child quietly: a handler the parent installed (a test runner's, that prints a stack
    // trace) is not the child's.
    for (const int crash : {SIGXCPU, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM})
        std::signal(crash, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    _setProcessorLimit(limits.processorSeconds);
#ifndef VARNELO_SANITIZED
    const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
}

// Ends the child if it still runs and reaps it, whichever way the parent leaves.
class _Child
{
public:
    explicit _Child(pid_t pid) : m_pid(pid) {}
    ~_Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
    }
    _Child(const _Child &) = delete;
    _Child &operator=(const _Child &) = delete;

    // Waits for the child's end and returns its wait status.
    int reap()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }
    void stop() const { ::kill(m_pid, SIGKILL); }

private:
    pid_t m_pid;
};

class _Fd
{
public:
    explicit _Fd(int fd = -1) : m_fd(fd) {}
    ~_Fd() { close(); }
    _Fd(const _Fd &) = delete;
    _Fd &operator=(const _Fd &) = delete;
    int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::atomic<bool> g_inThisProcess{false};

} // namespace

void setReadsInThisProcess(bool inThisProcess)
{
    g_inThisProcess = inThisProcess;
}

void ChildChannel::send(QByteArrayView frame)
{
    if (m_direct)
        m_direct(frame);
    else
        _sendFrame(m_fd, _dataFrame, frame);
}

void ChildChannel::allowProcessorSeconds(double seconds)
{
    if (m_direct)
        return;
    _setProcessorLimit(seconds);
    _sendFrame(m_fd, _budgetFrame, QByteArrayView(reinterpret_cast<const char *>(&seconds), sizeof seconds));
}

ChildEnd runInChildProcess(const ChildLimits &limits, const std::function<void(ChildChannel &)> &work,
                           const std::function<void(QByteArrayView)> &onFrame)
{
    checkImportCancelled();
    if (g_inThisProcess) {
        ChildChannel channel(onFrame);
        work(channel);
        return ChildEnd::finished;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ChildEnd::failed;
    _Fd readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return ChildEnd::failed;
    if (pid == 0) {
        readEnd.close();
        _becomeChild(parent, writeEnd.get(), limits);
        int code = 0;
        try {
            ChildChannel channel(writeEnd.get());
            work(channel);
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    _Child child(pid);
    writeEnd.close();

    QElapsedTimer clock;
    clock.start();
    double budget = limits.processorSeconds;
    QByteArray pending;
    char buffer[64 * 1024];
    bool overBudget = false;
    for (;;) {
        if (importCancelRequested()) {
            child.stop();
            child.reap();
            throw ImportCancelled();
        }
        if (clock.elapsed() > (kBackstopShare * budget + kBackstopSeconds) * 1000) {
            child.stop();
            overBudget = true;
            break;
        }
        pollfd look{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&look, 1, kLookEveryMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the child has ended
        pending.append(buffer, n);
        qsizetype at = 0;
        while (pending.size() - at >= 5) {
            quint32 length = 0;
            std::memcpy(&length, pending.constData() + at + 1, 4);
            if (pending.size() - at - 5 < qsizetype(length))
                break;
            const QByteArrayView frame(pending.constData() + at + 5, length);
            if (pending[at] == char(_budgetFrame) && frame.size() == sizeof(double))
                std::memcpy(&budget, frame.data(), sizeof budget);
            else
                onFrame(frame);
            at += 5 + length;
        }
        pending.remove(0, at);
    }
    const int status = child.reap();
    if (overBudget || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)))
        return ChildEnd::overBudget;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && pending.isEmpty())
        return ChildEnd::finished;
    return ChildEnd::failed;
}
