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

#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QThread>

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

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
            pageRead.future(), [&byPage](int) { ++byPage.results; }, 0, [&byPage](std::exception_ptr) { ++byPage.failures; });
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

    // A read that has already ended when it is asked for hands over at once, as QFuture::then does.
    void aReadAlreadyEndedHandsOverAtOnce()
    {
        QWidget owner;
        int seen = 0;
        onResult(QtFuture::makeReadyFuture(5), &owner, [&seen](int value) { seen = value; }, [](std::exception_ptr) {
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
