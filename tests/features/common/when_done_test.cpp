// What a read brings after its page has gone. The read ends on another thread, as the database's worker's do,
// after the page was closed by the page stack (still there until its deferred delete, which is where a
// continuation sent to the page itself would still run), closed by itself, or deleted: neither its result nor
// its failure reaches the page, through the page's own load or through a widget inside it, and nothing
// crashes. A page still open gets both.
#include "features/common/page.h"
#include "features/common/when_done.h"
#include "support/company_window.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

enum class Gone
{
    stillOpen,
    closedByStack,
    closedItself,
    deleted,
};

// A page of the window over one label.
class ReadingPage : public Page
{
public:
    ReadingPage() : Page(QStringLiteral("Reading"), [] {}) { setContent(content); }
    QLabel *content = new QLabel(QStringLiteral("content"));
};

struct Seen
{
    int results = 0;
    int failures = 0;
};

// Ends the reads on a thread of their own, then hands over only the calls they posted: a deferred delete still
// waiting stays waiting, so a page closed by its stack is still there when they run.
void endElsewhere(const std::vector<QPromise<int> *> &promises, bool fails)
{
    QThread *worker = QThread::create([promises, fails] {
        for (QPromise<int> *promise : promises) {
            if (fails)
                promise->setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
            else
                promise->addResult(7);
            promise->finish();
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
}

// How a read of the stress test ends, on its worker.
enum class Ending
{
    result,
    failure,
    cancelled,   // cancelled, then finished by its worker
    promiseGone, // its worker drops the promise unfinished (a job thrown away)
};

// What happens to the owner of a read of the stress test, just after it attaches.
enum class Fate
{
    stays,
    deleted,
    closed,
    deletedLater, // after its read has ended, before the end is handed over
};

} // namespace

Q_DECLARE_METATYPE(Gone)

class WhenDoneTest : public QObject
{
    Q_OBJECT
private slots:
    void aReadEndingAfterItsPageWentReachesNothing_data()
    {
        QTest::addColumn<Gone>("gone");
        QTest::addColumn<bool>("fails");
        QTest::newRow("open, result") << Gone::stillOpen << false;
        QTest::newRow("open, failure") << Gone::stillOpen << true;
        QTest::newRow("closed by the stack, result") << Gone::closedByStack << false;
        QTest::newRow("closed by the stack, failure") << Gone::closedByStack << true;
        QTest::newRow("closed itself, result") << Gone::closedItself << false;
        QTest::newRow("deleted, result") << Gone::deleted << false;
        QTest::newRow("deleted, failure") << Gone::deleted << true;
    }

    void aReadEndingAfterItsPageWentReachesNothing()
    {
        QFETCH(Gone, gone);
        QFETCH(bool, fails);
        testsupport::CompanyWindow w;
        Navigator &nav = *w.navigator;
        auto *page = new ReadingPage;
        QLabel *content = page->content;
        nav.push(page);
        QPointer<ReadingPage> alive(page);

        // A future takes one continuation: one read for the page's own load, one for a widget inside it.
        Seen byPage, byChild;
        QPromise<int> pageRead, childRead;
        pageRead.start();
        childRead.start();
        page->load(
            pageRead.future(), [&byPage](int) { ++byPage.results; }, 0,
            [&byPage](std::exception_ptr) { ++byPage.failures; });
        onResult(
            childRead.future(), content, [&byChild](int) { ++byChild.results; },
            [&byChild](std::exception_ptr) { ++byChild.failures; });

        switch (gone) {
        case Gone::stillOpen:
            break;
        case Gone::closedByStack:
            nav.close(page);
            break;
        case Gone::closedItself:
            page->finish();
            break;
        case Gone::deleted:
            delete page;
            break;
        }
        endElsewhere({&pageRead, &childRead}, fails);
        if (gone == Gone::closedByStack)
            QVERIFY(alive); // the race: closed, not yet deleted, when the read's end is handed over
        testsupport::settleEvents();

        const int wanted = gone == Gone::stillOpen ? 1 : 0;
        for (const Seen &seen : {byPage, byChild}) {
            QCOMPARE(seen.results, fails ? 0 : wanted);
            QCOMPARE(seen.failures, fails ? wanted : 0);
        }
        QCOMPARE(alive.isNull(), gone == Gone::closedByStack || gone == Gone::deleted);
    }

    // Many reads ending on a worker while their owners attach to them: the worker starts ending each read just
    // as its owner attaches (a read may end before, during or after the attach), and owners are deleted or
    // closed around them. An owner that stays gets exactly what its read brought, once; nothing reaches an
    // owner deleted or closed, nor comes from a cancelled read; nothing crashes. About two seconds.
    void readsEndingWhileTheirOwnersAttachReachEachOwnerOnce()
    {
        constexpr int reads = 48;
        struct Read
        {
            QPointer<QObject> owner;
            bool closed = false;
            Seen seen;
            int value = -1;
            int late = 0; // deliveries to an owner already deleted or closed, or off the window's thread
        };
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        for (; rounds < 2000 && clock.elapsed() < 2000; ++rounds) {
            std::vector<std::unique_ptr<QPromise<int>>> promises;
            std::vector<QFuture<int>> ends;
            for (int i = 0; i < reads; ++i) {
                promises.push_back(std::make_unique<QPromise<int>>());
                promises.back()->start();
                ends.push_back(promises.back()->future());
            }
            const auto endingOf = [rounds](int i) { return Ending((i + rounds) % 4); };
            const auto fateOf = [rounds](int i) { return Fate((i / 4 + rounds) % 4); };

            // In step: the worker ends read i once read i - 1 is attached, and says so just before.
            std::atomic<int> attached{-1};
            std::atomic<int> ending{-1};
            QThread *worker = QThread::create([&promises, &attached, &ending, endingOf] {
                for (int i = 0; i < reads; ++i) {
                    while (attached.load(std::memory_order_acquire) < i - 1)
                        QThread::yieldCurrentThread();
                    ending.store(i, std::memory_order_release);
                    QPromise<int> &promise = *promises[i];
                    switch (endingOf(i)) {
                    case Ending::result:
                        promise.addResult(i);
                        promise.finish();
                        break;
                    case Ending::failure:
                        promise.setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
                        promise.finish();
                        break;
                    case Ending::cancelled:
                        promise.future().cancel();
                        promise.finish();
                        break;
                    case Ending::promiseGone:
                        promises[i].reset();
                        break;
                    }
                }
            });
            worker->start();

            std::vector<Read> tracked(reads);
            QThread *window = QThread::currentThread();
            for (int i = 0; i < reads; ++i) {
                while (ending.load(std::memory_order_acquire) < i)
                    QThread::yieldCurrentThread();
                Read &r = tracked[i];
                r.owner = new QObject;
                const auto wrongPlace = [&r, window] {
                    return !r.owner || r.closed || QThread::currentThread() != window;
                };
                onResult(
                    ends[i], r.owner.data(),
                    [&r, wrongPlace](int value) {
                        r.late += wrongPlace();
                        ++r.seen.results;
                        r.value = value;
                    },
                    [&r, wrongPlace](std::exception_ptr) {
                        r.late += wrongPlace();
                        ++r.seen.failures;
                    });
                attached.store(i, std::memory_order_release);
                if (fateOf(i) == Fate::deleted) {
                    delete r.owner.data();
                } else if (fateOf(i) == Fate::closed) {
                    markPageClosed(r.owner);
                    r.closed = true;
                }
                if (i % 8 == 7)
                    QCoreApplication::sendPostedEvents(); // some ends are handed over while others attach
            }
            worker->wait();
            delete worker;
            for (int i = 0; i < reads; ++i)
                if (fateOf(i) == Fate::deletedLater)
                    delete tracked[i].owner.data();
            testsupport::settleEvents();

            for (int i = 0; i < reads; ++i) {
                const Read &r = tracked[i];
                // An owner gone or closed may still have had what ended before it went; never more, never late.
                const bool stays = fateOf(i) == Fate::stays;
                const int results = endingOf(i) == Ending::result ? 1 : 0;
                const int failures = endingOf(i) == Ending::failure ? 1 : 0;
                const bool right = stays ? r.seen.results == results && r.seen.failures == failures
                                         : r.seen.results <= results && r.seen.failures <= failures;
                QVERIFY2(right && r.late == 0 && (r.seen.results == 0 || r.value == i),
                         qPrintable(QStringLiteral("round %1, read %2: %3 results, %4 failures, %5 late")
                                        .arg(rounds)
                                        .arg(i)
                                        .arg(r.seen.results)
                                        .arg(r.seen.failures)
                                        .arg(r.late)));
                delete r.owner.data();
            }
        }
        qInfo("%d rounds of %d reads", rounds, reads);
    }

    // A read that has already ended when it is asked for hands over at once, as QFuture::then does.
    void aReadAlreadyEndedHandsOverAtOnce()
    {
        QWidget owner;
        int seen = 0;
        onResult(
            QtFuture::makeReadyFuture(5), &owner, [&seen](int value) { seen = value; },
            [](std::exception_ptr) {
                // A ready value does not fail.
            });
        QCOMPARE(seen, 5);
    }

    // A failure while handling the result reaches the failure handler, as behind then(…).onFailed(…).
    void aFailureWhileHandlingTheResultGoesToTheFailureHandler()
    {
        QWidget owner;
        QString failure;
        onResult(
            QtFuture::makeReadyFuture(5), &owner, [](int) { throw std::runtime_error("could not share"); },
            [&failure](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    failure = QString::fromUtf8(e.what());
                }
            });
        QCOMPARE(failure, QStringLiteral("could not share"));
    }
};

VARNELO_QTEST(WhenDoneTest)
#include "when_done_test.moc"
