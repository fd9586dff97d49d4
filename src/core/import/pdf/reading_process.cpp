#include "core/import/pdf/reading_process.h"

#include "core/import/import_cancel.h"
#include "core/import/pdf/reading_frames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <optional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// How often the program looks at the abandon flag and the clocks while a reading process works.
constexpr int kLookEveryMs = 40;
// The reading process's processor time past its budget at which the program ends it itself: the process's own
// limit (whole seconds) ends it first wherever the system allows one.
constexpr double kProcessorMarginSeconds = 1;
// A reading process that has used little processor time but long wall-clock time is waiting on something that
// will not come: it is stopped after this many times its budget, and kBackstopSeconds more, of wall-clock time.
constexpr double kBackstopShare = 4;
constexpr double kBackstopSeconds = 10;
// A cancelled read waits this long for the reading process it ordered to be forked, to end it.
constexpr int kForkWaitMs = 2000;
// What a reading process writes on its standard error is kept this far: enough to tell a failed allocation.
constexpr qsizetype kKeptErrorBytes = 4096;

std::atomic<bool> g_inThisProcess{false};

class _Fd
{
public:
    explicit _Fd(int fd = -1) : m_fd(fd) {}
    ~_Fd() { close(); }
    _Fd(const _Fd &) = delete;
    _Fd &operator=(const _Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

QString _systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The reading program, started once and kept while it lives: its process and the socket its orders go on.
class _ReadingProgram
{
public:
    // Sends an order, starting the program first where none runs (or it has ended, or another program is set);
    // returns 0 or the system's error.
    int order(const int (&descriptors)[kReadingOrderDescriptors])
    {
        const std::lock_guard lock(m_lock);
        const QString program = m_set.isEmpty() ? besideThisProgram() : m_set;
        if (m_pid > 0 && (program != m_program || ::waitpid(m_pid, nullptr, WNOHANG) != 0))
            end();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_pid <= 0) {
                if (const int error = start(program))
                    return error;
            }
            const int error = send(descriptors);
            if (error != EPIPE && error != ECONNRESET && error != ENOTCONN)
                return error;
            end(); // it has ended since: start it again once
        }
        return EPIPE;
    }
    // varnelo-pdf-reader in the folder of the running executable.
    static QString besideThisProgram()
    {
        static const QString beside = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                                      QStringLiteral("/varnelo-pdf-reader");
        return beside;
    }
    void set(const QString &program)
    {
        const std::lock_guard lock(m_lock);
        m_set = program;
        end();
    }

private:
    int start(const QString &program)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            return errno;
        _Fd ours(ends[0]), theirs(ends[1]);
        const _Fd nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (nothing.get() < 0)
            return errno;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, nothing.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, nothing.get(), STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const QByteArray path = QFile::encodeName(program);
        char *const arguments[] = {const_cast<char *>(path.constData()), nullptr};
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            return error;
        m_pid = pid;
        m_program = program;
        m_socket.reset(ours.release());
        return 0;
    }
    int send(const int (&descriptors)[kReadingOrderDescriptors])
    {
        const ReadingOrder message;
        return sendWithDescriptors(m_socket.get(), &message, sizeof message, descriptors, kReadingOrderDescriptors);
    }
    // Closes the socket, which ends the program, and waits for its end.
    void end()
    {
        m_socket.close();
        if (m_pid > 0) {
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }

    mutable std::mutex m_lock;
    QString m_set;
    QString m_program;
    pid_t m_pid = -1;
    _Fd m_socket;
};

// Made once and never destroyed: a read may run on another thread while the program exits.
_ReadingProgram &_readingProgram()
{
    static _ReadingProgram *const program = new _ReadingProgram;
    return *program;
}

// The request as a sealed memory file: the reading process maps it, and nobody can change it under the read.
int _requestFile(const ReadingJob &job, int &error)
{
    ReadingRequest request;
    request.argumentBytes = quint32(job.arguments.size());
    request.memoryBytes = job.memoryBytes;
    request.processorSeconds = job.processorSeconds;
    request.payloadBytes = job.payload.size();
    const int fd = ::memfd_create("varnelo-read", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (!writeAllBytes(fd, reinterpret_cast<const char *>(&request), sizeof request) ||
        !writeAllBytes(fd, job.arguments.constData(), job.arguments.size()) ||
        !writeAllBytes(fd, job.payload.data(), job.payload.size())) {
        error = errno ? errno : EIO;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
    return fd;
}

// Why a reading process that ended on its own ended so.
ChildEnd _endOf(const ReaderNews &ended, double budget, QByteArrayView errors, bool partFrame)
{
    const int status = ended.status;
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case readingDone:
            return partFrame ? ChildEnd::failed : ChildEnd::finished;
        case readingOutOfMemory:
            return ChildEnd::outOfMemory;
        default:
            return ChildEnd::failed;
        }
    }
    if (!WIFSIGNALED(status))
        return ChildEnd::failed;
    switch (WTERMSIG(status)) {
    case SIGXCPU:
        return ChildEnd::overBudget;
    case SIGKILL: {
        // At the hard limit of processor time the system kills; any other kill is the system's (its
        // out-of-memory killer) or a person's.
        rlimit limit{};
        const bool hardLimit = ::getrlimit(RLIMIT_CPU, &limit) == 0 && limit.rlim_max != RLIM_INFINITY &&
                               ended.processorSeconds + 0.05 >= double(limit.rlim_max);
        return hardLimit || ended.processorSeconds + 0.05 >= budget ? ChildEnd::overBudget : ChildEnd::stopped;
    }
    default:
        // An allocation of the library's own that fails ends it with its words and an abort.
        return errors.contains("Out of memory") || errors.contains("bad_alloc") ? ChildEnd::outOfMemory
                                                                                : ChildEnd::failed;
    }
}

// One reading process, as its reading program tells of it: forked (its process and a descriptor of it), then
// ended (how).
class _Reader
{
public:
    explicit _Reader(int news) : m_news(news) {}
    ~_Reader()
    {
        if (!m_ended)
            stop();
    }
    _Reader(const _Reader &) = delete;
    _Reader &operator=(const _Reader &) = delete;

    int news() const { return m_news.get(); }
    bool forked() const { return m_pid > 0; }
    bool newsClosed() const { return m_news.get() < 0; }
    const std::optional<ReaderNews> &ended() const { return m_ended; }
    std::optional<int> notForked() const { return m_notForked; }

    // Takes one piece of news.
    void takeNews()
    {
        ReaderNews news;
        int handle = -1;
        int received = 0;
        const ssize_t n = receiveWithDescriptors(m_news.get(), &news, sizeof news, &handle, 1, received);
        if (n < 0 && errno == EINTR)
            return;
        if (received > 0)
            m_handle.reset(handle);
        if (n != ssize_t(sizeof news)) {
            m_news.close(); // the reading program has ended, and the reading process with it
            return;
        }
        switch (news.kind) {
        case ReaderNews::started:
            m_pid = pid_t(news.process);
            break;
        case ReaderNews::notForked:
            m_notForked = news.error;
            break;
        case ReaderNews::ended:
            m_ended = news;
            m_news.close();
            break;
        }
    }
    // Waits up to `ms` for the news that the reading process was forked.
    void waitForFork(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!forked() && !m_notForked && !newsClosed() && clock.elapsed() < ms) {
            pollfd look{m_news.get(), POLLIN, 0};
            if (::poll(&look, 1, kLookEveryMs) > 0)
                takeNews();
        }
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        // Through its descriptor, which names it even after its number is given again.
        if (m_handle.get() < 0 || ::syscall(SYS_pidfd_send_signal, m_handle.get(), SIGKILL, nullptr, 0) != 0)
            ::kill(m_pid, SIGKILL);
    }
    // The processor seconds it has used so far, or -1 once it has ended or where its clock cannot be read.
    double processorSeconds() const
    {
        if (m_pid <= 0 || m_ended)
            return -1;
        if (m_handle.get() >= 0) {
            pollfd look{m_handle.get(), POLLIN, 0};
            if (::poll(&look, 1, 0) > 0)
                return -1; // it has ended: its number may be another's now
        }
        clockid_t clock{};
        timespec now{};
        if (::clock_getcpuclockid(m_pid, &clock) != 0 || ::clock_gettime(clock, &now) != 0)
            return -1;
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

private:
    _Fd m_news;
    _Fd m_handle;
    pid_t m_pid = -1;
    std::optional<ReaderNews> m_ended;
    std::optional<int> m_notForked;
};

} // namespace

void setReadingProgram(const QString &path)
{
    _readingProgram().set(path);
}

void setReadsInThisProcess(bool inThisProcess)
{
    g_inThisProcess = inThisProcess;
}

bool readsInThisProcess()
{
    return g_inThisProcess;
}

ChildOutcome runReadingProcess(const ReadingJob &job, const std::function<void(QByteArrayView)> &onFrame)
{
    checkImportCancelled();
    int framePipe[2], errorPipe[2], newsPair[2];
    if (::pipe2(framePipe, O_CLOEXEC) != 0)
        return {ChildEnd::notStarted, _systemWords(errno)};
    _Fd frames(framePipe[0]), framesOut(framePipe[1]);
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return {ChildEnd::notStarted, _systemWords(errno)};
    _Fd errors(errorPipe[0]), errorsOut(errorPipe[1]);
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, newsPair) != 0)
        return {ChildEnd::notStarted, _systemWords(errno)};
    _Reader reader(newsPair[0]);
    _Fd newsOut(newsPair[1]);
    int error = 0;
    _Fd request(_requestFile(job, error));
    if (request.get() < 0)
        return {ChildEnd::notStarted, _systemWords(error)};
    if (const int sent = _readingProgram().order({request.get(), framesOut.get(), errorsOut.get(), newsOut.get()}))
        return {ChildEnd::notStarted, _systemWords(sent)};
    request.close();
    framesOut.close();
    errorsOut.close();
    newsOut.close();

    QElapsedTimer clock;
    clock.start();
    double budget = job.processorSeconds;
    FrameSplitter splitter;
    QByteArray errorText;
    char buffer[64 * 1024];
    while (frames.get() >= 0 || errors.get() >= 0 || !reader.newsClosed()) {
        if (importCancelRequested()) {
            reader.waitForFork(kForkWaitMs);
            reader.stop();
            throw ImportCancelled();
        }
        if (const std::optional<int> notForked = reader.notForked())
            return {ChildEnd::notStarted, _systemWords(*notForked)};
        if (clock.elapsed() > (kBackstopShare * budget + kBackstopSeconds) * 1000 ||
            reader.processorSeconds() > budget + kProcessorMarginSeconds) {
            reader.stop();
            return {ChildEnd::overBudget, {}};
        }
        pollfd look[3] = {{frames.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}, {reader.news(), POLLIN, 0}};
        const int ready = ::poll(look, 3, kLookEveryMs);
        if (ready < 0 && errno != EINTR) {
            reader.stop();
            return {ChildEnd::failed, {}};
        }
        if (ready <= 0)
            continue;
        if (look[2].revents)
            reader.takeNews();
        for (int k = 0; k < 2; ++k) {
            if (!(look[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            _Fd &from = k == 0 ? frames : errors;
            const ssize_t n = ::read(from.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                from.close(); // the reading process has closed its end: it has ended
                continue;
            }
            if (k == 1) {
                errorText.append(buffer, std::min<qsizetype>(n, kKeptErrorBytes - errorText.size()));
                continue;
            }
            splitter.append(buffer, n);
            while (const auto frame = splitter.next()) {
                if (frame->first == FrameKind::budget && frame->second.size() == sizeof(double))
                    std::memcpy(&budget, frame->second.data(), sizeof budget);
                else if (frame->first == FrameKind::data)
                    onFrame(frame->second);
            }
        }
    }
    const std::optional<ReaderNews> &ended = reader.ended();
    if (!ended) // the reading program ended, and the reading process with it
        return {ChildEnd::stopped, {}};
    ChildOutcome outcome{_endOf(*ended, budget, errorText, splitter.hasPart()), {}};
    outcome.peakResidentBytes = ended->peakResidentKb * 1024;
    return outcome;
}
