/*
 * Moves bytes, packets and descriptors between the program and its reading processes, and turns
 * the byte stream back into frames and fields. The descriptor calls carry orders and news as
 * single messages. The splitter gathers pipe bytes through append and gives out views into its own
 * buffer, so each view must be used before the next append or next call. FrameReader must ask for
 * fields in the order and types FrameWriter put them, since nothing in the bytes names them.
 */
#include "core/import/pdf/reading_frames.h"

#include <cerrno>

#include <sys/socket.h>

#include <unistd.h>

namespace {

// Moves all `size` bytes through `step` (write or read), going on after a signal; false where the descriptor is
// closed or fails first.
template <class Data, class Step> bool _whole(int fd, Data *data, qsizetype size, Step step)
{
    while (size > 0) {
        const ssize_t n = step(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is the end of the pipe, so bytes already moved stay in the buffer but the
        // call still fails.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool writeAllBytes(int fd, const char *data, qsizetype size)
{
    return _whole(fd, data, size, ::write);
}

bool readAllBytes(int fd, char *data, qsizetype size)
{
    return _whole(fd, data, size, ::read);
}

int sendWithDescriptors(int socket, const void *message, size_t size, const int *descriptors, int count)
{
    iovec part{const_cast<void *>(message), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kReadingOrderDescriptors)] = {};
    msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (count > 0) {
        // Without descriptors the control part stays null. The length set here includes padding
        // and cmsg_len does not: on 64-bit Linux one descriptor gives 24 and 20.
        header.msg_control = control;
        header.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(count));
        cmsghdr *c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * size_t(count));
        std::memcpy(CMSG_DATA(c), descriptors, sizeof(int) * size_t(count));
    }
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a deadly signal; the order code
    // relies on that error to start the reading program again.
    while (::sendmsg(socket, &header, MSG_NOSIGNAL) < 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

ssize_t receiveWithDescriptors(int socket, void *message, size_t size, int *descriptors, int most, int &received)
{
    received = 0;
    iovec part{message, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kReadingOrderDescriptors)] = {};
    msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    if (n < 0)
        return n; // the kernel leaves the control part as it was: nothing to take from it
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // Takes the header off the length: with a 16-byte header, 32 gives (32 - 16) / 4 = 4
        // descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t k = 0; k < count; ++k) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
            if (received < most)
                descriptors[received++] = fd;
            else
                ::close(fd);
        }
    }
    return n;
}

std::optional<std::pair<FrameKind, QByteArrayView>> FrameSplitter::next()
{
    // Taken bytes are dropped only here, a call late, because the last view still pointed at them.
    if (m_at > 0 && m_at == m_pending.size()) {
        m_pending.clear();
        m_at = 0;
    } else if (m_at > (1 << 20) && m_at * 2 > m_pending.size()) {
        // Drop what was taken once it outweighs what waits, so a long read keeps little more than one frame.
        m_pending.remove(0, m_at);
        m_at = 0;
    }
    if (m_pending.size() - m_at < kFrameHeadBytes)
        return std::nullopt;
    quint32 length = 0;
    std::memcpy(&length, m_pending.constData() + m_at + 1, 4);
    // An incomplete frame leaves m_at alone. With 12 bytes waiting, a length of 7 is taken and 8
    // waits.
    if (m_pending.size() - m_at - kFrameHeadBytes < qsizetype(length))
        return std::nullopt;
    const auto kind = FrameKind(m_pending[m_at]);
    const QByteArrayView frame(m_pending.constData() + m_at + kFrameHeadBytes, length);
    m_at += kFrameHeadBytes + length;
    return std::pair{kind, frame};
}

void FrameWriter::put(const QString &text)
{
    // Counts UTF-16 units, not bytes: "abc" takes 4 + 6 bytes.
    put(quint32(text.size()));
    m_bytes.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

void FrameWriter::put(const QList<float> &values)
{
    put(quint32(values.size()));
    m_bytes.append(reinterpret_cast<const char *>(values.constData()), values.size() * qsizetype(sizeof(float)));
}

QString FrameReader::text()
{
    const qsizetype size = get<quint32>();
    const qsizetype bytes = size * qsizetype(sizeof(QChar));
    // Also catches a count that was itself cut short: get then gave 0 but moved m_at past the end.
    if (m_at + bytes > m_bytes.size()) {
        m_at = m_bytes.size();
        return {};
    }
    QString out(reinterpret_cast<const QChar *>(m_bytes.data() + m_at), size);
    m_at += bytes;
    return out;
}

QList<float> FrameReader::values()
{
    const qsizetype size = get<quint32>();
    const qsizetype bytes = size * qsizetype(sizeof(float));
    // Checked before the list is made, so a count larger than the frame allocates nothing.
    if (m_at + bytes > m_bytes.size()) {
        m_at = m_bytes.size();
        return {};
    }
    QList<float> out(size);
    if (bytes > 0) // an empty list has no storage to copy to
        std::memcpy(out.data(), m_bytes.data() + m_at, bytes);
    m_at += bytes;
    return out;
}
