#include "core/import/pdf/reading_child.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <new>

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

void _sendFrame(int fd, FrameKind kind, QByteArrayView bytes)
{
    char head[kFrameHeadBytes];
    head[0] = char(kind);
    const quint32 length = quint32(bytes.size());
    std::memcpy(head + 1, &length, 4);
    if (!writeAllBytes(fd, head, sizeof head) || !writeAllBytes(fd, bytes.data(), bytes.size()))
        ::_exit(readingNoRequest); // the program has gone or stopped listening
}

[[noreturn]] void _outOfMemory()
{
    ::_exit(readingOutOfMemory);
}

// Every signal at its default action and none blocked: what the program that started this one had set up (a
// handler, a blocked SIGXCPU, an ignored SIGPIPE) is not the reader's.
void _defaultSignals()
{
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// What the process holds in its address space now, in bytes.
qint64 _addressSpace()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? qint64(pages) * ::sysconf(_SC_PAGESIZE) : 0;
}

// The request, mapped from standard input, with the process held to its budget and ceiling.
ChildRequest _takeRequest()
{
    struct stat file = {};
    if (::fstat(STDIN_FILENO, &file) != 0 || file.st_size < qint64(sizeof(ReadingRequest)))
        ::_exit(readingNoRequest);
    void *mapped = ::mmap(nullptr, size_t(file.st_size), PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (mapped == MAP_FAILED)
        ::_exit(readingNoRequest);
    const char *bytes = static_cast<const char *>(mapped);
    ReadingRequest request;
    std::memcpy(&request, bytes, sizeof request);
    const qint64 size = file.st_size;
    if (request.magic != kReadingRequestMagic || request.argumentBytes > size - qint64(sizeof request) ||
        request.payloadBytes != size - qint64(sizeof request) - request.argumentBytes)
        ::_exit(readingNoRequest);
    setProcessorBudget(request.processorSeconds);
    std::set_new_handler(&_outOfMemory);
    setProcessMemoryCeiling(request.memoryBytes);
    ChildRequest out;
    out.arguments = QByteArray::fromRawData(bytes + sizeof request, request.argumentBytes);
    out.payload = QByteArray::fromRawData(bytes + sizeof request + request.argumentBytes, request.payloadBytes);
    return out;
}

using _Work = std::function<void(const ChildRequest &, ChildChannel &)>;

// The reading process, just forked from the reading program: the order's request, frames and errors as its
// standard three descriptors, nothing else; ended when the reading program goes.
[[noreturn]] void _readOrder(pid_t server, const int (&order)[kReadingOrderDescriptors], const _Work &work)
{
    _defaultSignals();
    for (int k = 0; k < 3; ++k)
        ::dup2(order[k], k);
    ::close_range(3, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server)
        ::_exit(readingNoRequest);
    const ChildRequest request = _takeRequest();
    int code = readingDone;
    try {
        ChildChannel channel(STDOUT_FILENO);
        work(request, channel);
    } catch (const std::bad_alloc &) {
        code = readingOutOfMemory;
    } catch (...) {
        code = readingFailed;
    }
    // What the process holds is the system's to take back: nothing to write, nothing to close.
    ::_exit(code);
}

// Takes one order from the program's socket: false at its end (the program has gone) or for a message that is no
// order (its descriptors closed).
bool _receiveOrder(int socket, int (&order)[kReadingOrderDescriptors], bool &ended)
{
    ReadingOrder message;
    int received = 0;
    const ssize_t n =
        receiveWithDescriptors(socket, &message, sizeof message, order, kReadingOrderDescriptors, received);
    ended = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    if (n == ssize_t(sizeof message) && message.magic == kReadingOrderMagic && received == kReadingOrderDescriptors)
        return true;
    for (int k = 0; k < received; ++k)
        ::close(order[k]);
    return false;
}

void _sendNews(int socket, const ReaderNews &news, int descriptor = -1)
{
    // A program that stopped listening (a cancelled read) is no error.
    sendWithDescriptors(socket, &news, sizeof news, &descriptor, descriptor >= 0 ? 1 : 0);
}

// Tells the program of every reading process that has ended, and forgets it.
void _reapEnded(std::map<pid_t, int> &newsOf)
{
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
        if (pid <= 0)
            return;
        const auto found = newsOf.find(pid);
        if (found == newsOf.end())
            continue;
        ReaderNews news;
        news.kind = ReaderNews::ended;
        news.process = pid;
        news.status = status;
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        news.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        news.peakResidentKb = usage.ru_maxrss;
        _sendNews(found->second, news);
        ::close(found->second);
        newsOf.erase(found);
    }
}

} // namespace

void ChildChannel::send(QByteArrayView frame)
{
    if (m_direct)
        m_direct(frame);
    else
        _sendFrame(m_fd, FrameKind::data, frame);
}

void ChildChannel::allowProcessorSeconds(double seconds)
{
    if (m_direct)
        return;
    setProcessorBudget(seconds);
    _sendFrame(m_fd, FrameKind::budget, QByteArrayView(reinterpret_cast<const char *>(&seconds), sizeof seconds));
}

bool setProcessorBudget(double seconds)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0)
        return false;
    // Past the soft limit SIGXCPU ends the process. The hard limit stays as it was given: a process that is not
    // root may lower it but never raise it again.
    const rlim_t wanted = rlim_t(std::ceil(std::max(seconds, 1.0)));
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

void setProcessMemoryCeiling(qint64 bytes)
{
#ifndef VARNELO_SANITIZED // the sanitizers reserve terabytes of address space for themselves
    rlimit limit{};
    if (bytes <= 0 || ::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(_addressSpace() + bytes);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
}

qint64 processMemoryLeft()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return std::max<qint64>(qint64(limit.rlim_cur) - _addressSpace(), 1);
}

void serveReadingOrders(const std::function<void()> &prepare, const _Work &work)
{
    _defaultSignals();
    ::close_range(3, ~0U, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    prepare();

    // The ends of reading processes come as a descriptor to wait on beside the program's socket.
    sigset_t children;
    sigemptyset(&children);
    sigaddset(&children, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &children, nullptr);
    const int ends = ::signalfd(-1, &children, SFD_CLOEXEC | SFD_NONBLOCK);
    if (ends < 0)
        ::_exit(readingFailed);
    const pid_t self = ::getpid();
    std::map<pid_t, int> newsOf;
    for (;;) {
        pollfd look[2] = {{STDIN_FILENO, POLLIN, 0}, {ends, POLLIN, 0}};
        if (::poll(look, 2, -1) < 0 && errno != EINTR)
            ::_exit(readingFailed);
        if (look[1].revents & POLLIN) {
            signalfd_siginfo info;
            while (::read(ends, &info, sizeof info) == ssize_t(sizeof info)) {
            }
            _reapEnded(newsOf);
        }
        if (!(look[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        int order[kReadingOrderDescriptors];
        bool ended = false;
        if (!_receiveOrder(STDIN_FILENO, order, ended)) {
            if (ended)
                ::_exit(readingDone); // the program has gone: the reading processes go with this one
            continue;
        }
        const pid_t pid = ::fork();
        if (pid == 0)
            _readOrder(self, order, work);
        ReaderNews news;
        if (pid < 0) {
            news.kind = ReaderNews::notForked;
            news.error = errno;
            _sendNews(order[3], news);
            ::close(order[3]);
        } else {
            const int handle = int(::syscall(SYS_pidfd_open, pid, 0));
            news.process = pid;
            _sendNews(order[3], news, handle);
            if (handle >= 0)
                ::close(handle);
            newsOf[pid] = order[3];
        }
        for (int k = 0; k < 3; ++k)
            ::close(order[k]);
    }
}
