#include "core/import/import_readers.h"
#include "core/import/pdf/pdf_text.h"
#include "core/import/pdf/reading_process.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pdf_reader_process_test {

namespace {

const QByteArray kGrandTotal = "BT /F1 12 Tf 1 0 0 1 72 80 Tm (Grand Total 100.00) Tj ET";

QByteArray oneBill()
{
    return pdftest::pagesPdf({"BT /F1 14 Tf 1 0 0 1 40 800 Tm (Mehta Hardware Mart) Tj ET " + kGrandTotal});
}

// `before` pages of a line each, then one page of 300,000 words, then a last page.
QByteArray pagesAroundAHeavyPage(int before)
{
    QByteArray words;
    for (int k = 0; k < 100; ++k)
        words += "x ";
    QByteArray heavy = "BT /F1 2 Tf ";
    for (int line = 0; line < 3000; ++line)
        heavy += "1 0 0 1 10 " + QByteArray::number(790 - line % 350 * 2) + " Tm (" + words + ") Tj ";
    heavy += "ET";
    QList<QByteArray> pages;
    for (int page = 1; page <= before; ++page)
        pages.append("BT /F1 9 Tf 40 700 Td (page " + QByteArray::number(page) + ") Tj ET");
    pages.append(heavy);
    pages.append("BT /F1 9 Tf 40 700 Td (the last page) Tj ET");
    return pdftest::pagesPdf(pages);
}

QString linesOfPages(int count)
{
    QStringList lines;
    for (int page = 1; page <= count; ++page)
        lines << QStringLiteral("page %1").arg(page);
    return lines.join(u'\n');
}

// The reading program set for the scope of a test.
class ReadingProgramScope
{
public:
    explicit ReadingProgramScope(const QString &path) { setReadingProgram(path); }
    ~ReadingProgramScope() { setReadingProgram({}); }
};

} // namespace

// Other threads of the program hold locks of the C library while a read starts (three threads converting times to
// local time, as the database worker and Qt do): the reader is a program started fresh, which none of them
// reaches, so no read waits, and every read gives the same words.
TEST(PdfReaderProcess, NoReadWaitsOnWhatOtherThreadsHold)
{
    const QByteArray pdf = oneBill();
    const QString words = readPdfText(pdf).byPosition;
    ASSERT_TRUE(words.contains(QStringLiteral("Grand Total 100.00")));
    std::atomic<bool> done{false};
    std::vector<std::thread> converting;
    for (int k = 0; k < 3; ++k) {
        converting.emplace_back([&done, k] {
            std::time_t at = 1700000000 + k;
            qsizetype written = 0;
            while (!done) {
                std::tm local{};
                localtime_r(&at, &local);
                written += QDateTime::fromSecsSinceEpoch(at).toLocalTime().toString().size() + local.tm_hour;
                ++at;
            }
            EXPECT_GT(written, 0);
        });
    }
    qint64 slowest = 0;
    int differing = 0;
    for (int read = 0; read < 200; ++read) {
        QElapsedTimer clock;
        clock.start();
        const PdfTextRead text = readPdfText(pdf);
        slowest = std::max(slowest, clock.elapsed());
        differing += text.state != PdfFileState::whole || text.byPosition != words;
    }
    done = true;
    for (std::thread &thread : converting)
        thread.join();
    EXPECT_EQ(differing, 0);
    EXPECT_LT(slowest, 1000);
}

// A reader that cannot be started, one the system kills and one past its memory are each said in words of their
// own, never as a damaged file; what was read before the reader stopped is kept.
TEST(PdfReaderProcess, SaysWhyTheReaderStoppedInItsOwnWords)
{
    const QByteArray pdf = oneBill();
    {
        const ReadingProgramScope missing(QStringLiteral("/nonexistent/varnelo-pdf-reader"));
        const PdfTextRead read = readPdfText(pdf);
        EXPECT_EQ(read.state, PdfFileState::readerNotStarted);
        EXPECT_EQ(read.readerError, QStringLiteral("No such file or directory"));
        const BillRead bill = readBill(ImportFile{pdf, QStringLiteral("bill.pdf")});
        ASSERT_TRUE(bill.notice);
        EXPECT_TRUE(bill.notice->startsWith(
            QStringLiteral("This PDF could not be read: could not start the PDF reader: No such file or directory.")))
            << bill.notice->toStdString();
        const StatementRead statement = readStatement(ImportFile{pdf, QStringLiteral("statement.pdf")});
        ASSERT_TRUE(statement.error);
        EXPECT_TRUE(statement.error->contains(QStringLiteral("could not start the PDF reader: ")));
    }
    {
        // Killed as the system's out-of-memory killer kills, while it draws forms within forms.
        const QByteArray endless = importtest::formsDrawnTenfold(8);
        const auto killedWhileReading = [](const auto &read) {
            std::thread killer([] {
                // Once the reader has opened the file and is drawing its first page.
                const QStringList readers = pdftest::readersOnceForked();
                QThread::msleep(300);
                for (const QString &reader : readers)
                    ::kill(reader.toInt(), SIGKILL);
            });
            const auto result = read();
            killer.join();
            return result;
        };
        const PdfTextRead read = killedWhileReading([&] { return readPdfText(endless); });
        const BillRead bill = killedWhileReading([&] {
            return readBill(ImportFile{endless, QStringLiteral("bill.pdf")});
        });
        EXPECT_EQ(read.stoppedBy, PdfLimit::stopped);
        ASSERT_TRUE(bill.notice);
        EXPECT_TRUE(bill.notice->contains(QStringLiteral("read 0 of 1 pages: the system stopped the PDF reader there")))
            << bill.notice->toStdString();
    }

    // Past its memory on a page, in a short file read page after page and in a long one read by parts at once.
    PdfLimits small;
    small.maxMemoryBytes = qint64(16) * 1024 * 1024;
    for (const int before : {3, 40}) {
        const PdfTextRead read = readPdfText(pagesAroundAHeavyPage(before), small);
        EXPECT_EQ(read.state, PdfFileState::whole);
        EXPECT_EQ(read.stoppedBy, PdfLimit::memory);
        EXPECT_EQ(read.pages, before + 2);
        EXPECT_EQ(read.pagesRead, before);
        EXPECT_EQ(read.damagedPages, 0);
        EXPECT_EQ(read.byPosition, linesOfPages(before));
    }
}

// A long file is read by parts at once, each in a process of its own: the words are the words read page after page
// in one process, in the pages' order.
TEST(PdfReaderProcess, ALongFileReadByPartsIsTheSameFile)
{
    QList<QByteArray> pages;
    for (int page = 1; page <= 240; ++page) {
        QByteArray content = "BT /F1 9 Tf 1 0 0 1 40 780 Tm (Statement page " + QByteArray::number(page) + ") Tj ET ";
        for (int row = 0; row < page % 7 + 1; ++row)
            content += "BT /F1 9 Tf 1 0 0 1 40 " + QByteArray::number(760 - 14 * row) + " Tm (0" +
                       QByteArray::number(row + 1) + "/04/2024) Tj 1 0 0 1 400 " + QByteArray::number(760 - 14 * row) +
                       " Tm (" + QByteArray::number(page * 100 + row) + ".50) Tj ET ";
        pages.append(content);
    }
    const QByteArray pdf = pdftest::pagesPdf(pages);
    setReadsInThisProcess(true);
    const PdfTextRead alone = readPdfText(pdf);
    setReadsInThisProcess(false);
    const PdfTextRead byParts = readPdfText(pdf);
    EXPECT_EQ(byParts.state, PdfFileState::whole);
    EXPECT_EQ(byParts.pagesRead, 240);
    EXPECT_EQ(byParts.byPosition, alone.byPosition);
    EXPECT_EQ(byParts.wordsByPage, alone.wordsByPage);
}

// The reader's budget holds whatever the program has set for itself: a signal mask that blocks the processor
// limit's signal, a finite hard limit of processor time (under which the reader may not raise its own).
TEST(PdfReaderProcess, HoldsItsBudgetWhateverTheProgramSetForItself)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_CPU, &before), 0);
    rlimit finite = before;
    finite.rlim_max = before.rlim_max == RLIM_INFINITY ? rlim_t(1) << 30 : before.rlim_max;
    finite.rlim_cur = finite.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &finite), 0);
    setReadingProgram({}); // the reading program starts again, under these limits
    sigset_t blocked, previous;
    sigfillset(&blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    PdfLimits budget;
    budget.workSeconds = 1;
    budget.workSecondsPerMegabyte = 0;
    budget.workSecondsPerPage = 0;
    QElapsedTimer clock;
    clock.start();
    const PdfTextRead read = readPdfText(importtest::formsDrawnTenfold(8), budget);
    const qint64 took = clock.elapsed();

    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    setrlimit(RLIMIT_CPU, &before); // a process that is not root keeps the lower hard limit, which is far away
    EXPECT_EQ(read.stoppedBy, PdfLimit::work);
    EXPECT_LT(took, 6000);
}

// A good file's read prints nothing on the program's terminal.
TEST(PdfReaderProcess, PrintsNothingForAGoodFile)
{
    QTemporaryDir dir;
    const QByteArray errorsPath = QFile::encodeName(dir.filePath(QStringLiteral("errors")));
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int errors = open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errors, 0);
    dup2(errors, STDERR_FILENO);
    const PdfTextRead read = readPdfText(oneBill());
    const PdfTextRead damaged = readPdfText(oneBill().replace("/Contents", "/Contents 999 0 R /Old"));
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(errors);
    EXPECT_EQ(read.state, PdfFileState::whole);
    QFile printed(QString::fromLocal8Bit(errorsPath));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.readAll(), QByteArray());
    (void)damaged;
}

} // namespace pdf_reader_process_test
