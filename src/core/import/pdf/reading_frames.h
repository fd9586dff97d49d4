#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstring>
#include <optional>

// What passes between the program and its reading program (reading_process.h, reading_child.h). Both ends are
// built from one source, so numbers go as the machine holds them.
//
// The program starts the reading program once, with a socket (of packets) as its standard input. For each read it
// sends one ReadingOrder with four descriptors: the request, the pipe of frames, the pipe of errors and a socket of
// its own for the read's news. The reading program forks a reading process from its one thread for the order, and
// says on the news socket that it started (ReaderNews::started, with the process and a descriptor of it) and, when
// it has ended, how (ReaderNews::ended, its wait status, the processor time and the memory it used).
//
// The request: the reading process's standard input is a sealed memory file holding a ReadingRequest, then
// `argumentBytes` of the work's own arguments, then `payloadBytes` of the file to read.
//
// The answer: the reading process's standard output is a pipe of frames, each a kind byte, a length (4 bytes) and
// that many bytes. A data frame carries what the work sends; a budget frame the processor seconds the work may
// now spend (a double). The program takes each whole frame as it arrives, so that what was read before the
// process was stopped is kept. Its standard error is a pipe the program reads too, to tell a failed allocation.

inline constexpr quint32 kReadingOrderMagic = 0x56524f31; // "VRO1"

// The descriptors of a ReadingOrder, in their order.
inline constexpr int kReadingOrderDescriptors = 4;

struct ReadingOrder
{
    quint32 magic = kReadingOrderMagic;
};

struct ReaderNews
{
    enum Kind : quint32
    {
        started,   // `process`, and a descriptor of it (a pidfd) beside the message
        notForked, // `error`: the system's number
        ended,     // `status` (as waitpid gives it), `processorSeconds`, `peakResidentKb`
    };
    Kind kind = started;
    qint32 error = 0;
    qint64 process = 0;
    qint32 status = 0;
    double processorSeconds = 0;
    qint64 peakResidentKb = 0;
};

inline constexpr quint32 kReadingRequestMagic = 0x56524431; // "VRD1"

struct ReadingRequest
{
    quint32 magic = kReadingRequestMagic;
    quint32 argumentBytes = 0;
    qint64 memoryBytes = 0;      // the read's own memory, over what the reading process holds when it starts
    double processorSeconds = 0; // the budget at the start; the work may raise it
    qint64 payloadBytes = 0;
};

// How a reading process ends when it does not finish its work.
enum ReadingExit : int
{
    readingDone = 0,
    readingFailed = 2,      // the work raised
    readingNoRequest = 3,   // no request, or the reading program that forked it is gone
    readingOutOfMemory = 4, // an allocation failed past the memory ceiling
};

enum class FrameKind : quint8
{
    data = 0,
    budget = 1,
};

inline constexpr qsizetype kFrameHeadBytes = 5;

// Writes all the bytes to the descriptor (going on after a signal); false where it is closed or fails.
bool writeAllBytes(int fd, const char *data, qsizetype size);
// Reads exactly `size` bytes; false at the end of the pipe or where it fails.
bool readAllBytes(int fd, char *data, qsizetype size);

// Sends one message on a socket with `count` descriptors beside it (at most kReadingOrderDescriptors), going on
// after a signal: 0, or the error.
int sendWithDescriptors(int socket, const void *message, size_t size, const int *descriptors = nullptr, int count = 0);
// Receives one message of at most `size` bytes and the descriptors beside it, close-on-exec: up to `most` of them in
// `descriptors` (`received` says how many), any more closed. The bytes received, 0 at the socket's end, or -1 with
// errno where it fails (and no descriptor taken).
ssize_t receiveWithDescriptors(int socket, void *message, size_t size, int *descriptors, int most, int &received);

// Splits the bytes of the pipe into whole frames as they arrive.
class FrameSplitter
{
public:
    void append(const char *bytes, qsizetype size) { m_pending.append(bytes, size); }
    // The next whole frame's kind and bytes (valid until the next call), or nothing until more bytes arrive.
    std::optional<std::pair<FrameKind, QByteArrayView>> next();
    // Bytes of a frame that never came whole.
    bool hasPart() const { return m_pending.size() > m_at; }

private:
    QByteArray m_pending;
    qsizetype m_at = 0;
};

// Writes the fields of a frame.
class FrameWriter
{
public:
    FrameWriter() = default;
    explicit FrameWriter(quint8 kind) { m_bytes.append(char(kind)); }
    template <class T> void put(T value) { m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void put(const QString &text);
    void put(const QList<float> &values);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads the fields of a frame in the order they were written; past the frame's end every field reads as empty.
class FrameReader
{
public:
    explicit FrameReader(QByteArrayView bytes) : m_bytes(bytes) {}
    template <class T> T get()
    {
        T value{};
        if (m_at + qsizetype(sizeof value) <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    QString text();
    QList<float> values();

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};
