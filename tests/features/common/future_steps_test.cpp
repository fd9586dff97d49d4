// The steps of a chain of futures (core/platform/future_steps.h), taken on the window's thread as the screens
// take them: what each kind of step is given for a value, a failure and a cancellation, what reaches the chain's
// end, a step whose context has gone, and chains attached while other threads end their futures.
#include "core/platform/future_steps.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

enum class StepEnd
{
    value,
    failure,
    cancelled,
};

// A future ended on a thread of its own as `end` says (value 7).
QFuture<int> endedOnAWorker(StepEnd end)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    QThread *worker = QThread::create([promise, end] {
        if (end == StepEnd::value)
            promise->addResult(7);
        else if (end == StepEnd::failure)
            promise->setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
        else
            promise->future().cancel();
        promise->finish();
    });
    worker->start();
    worker->wait();
    delete worker;
    return future;
}

// How a chain ended, once its hand-overs have run: "value N", "failure: what", "cancelled".
template <typename T> QString chainEndOf(QFuture<T> future)
{
    testsupport::settleEvents();
    if (!future.isFinished())
        return QStringLiteral("running");
    try {
        future.waitForFinished();
    } catch (const std::exception &e) {
        return QStringLiteral("failure: ") + QString::fromUtf8(e.what());
    }
    if (future.isCanceled())
        return QStringLiteral("cancelled");
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("done");
    else
        return QStringLiteral("value ") + QString::number(future.result());
}

} // namespace

Q_DECLARE_METATYPE(StepEnd)

class FutureStepsTest : public QObject
{
    Q_OBJECT
private slots:
    void eachKindOfStepIsGivenWhatItTakes_data()
    {
        QTest::addColumn<StepEnd>("end");
        QTest::addColumn<bool>("takesFuture");
        QTest::addColumn<int>("stepRuns");
        QTest::addColumn<QString>("chainEnd");
        // A step on the value runs only after a value; a failure or a cancellation passes by it.
        QTest::newRow("value step, value") << StepEnd::value << false << 1 << QStringLiteral("value 8");
        QTest::newRow("value step, failure")
            << StepEnd::failure << false << 0 << QStringLiteral("failure: The disk is full.");
        QTest::newRow("value step, cancelled") << StepEnd::cancelled << false << 0 << QStringLiteral("cancelled");
        // A step on the future reads the failure itself; a cancellation with nothing to tell still passes by.
        QTest::newRow("future step, value") << StepEnd::value << true << 1 << QStringLiteral("value 8");
        QTest::newRow("future step, failure") << StepEnd::failure << true << 1 << QStringLiteral("value -1");
        QTest::newRow("future step, cancelled") << StepEnd::cancelled << true << 0 << QStringLiteral("cancelled");
    }

    void eachKindOfStepIsGivenWhatItTakes()
    {
        QFETCH(StepEnd, end);
        QFETCH(bool, takesFuture);
        QFETCH(int, stepRuns);
        QFETCH(QString, chainEnd);
        QObject context;
        int runs = 0;
        QFuture<int> chain;
        if (takesFuture) {
            chain = futures::next(endedOnAWorker(end), &context, [&runs](QFuture<int> done) {
                ++runs;
                try {
                    return done.result() + 1;
                } catch (const std::exception &) {
                    return -1;
                }
            });
        } else {
            chain = futures::next(endedOnAWorker(end), &context, [&runs](int value) {
                ++runs;
                return value + 1;
            });
        }
        QCOMPARE(chainEndOf(chain), chainEnd);
        QCOMPARE(runs, stepRuns);
    }

    // A step that returns a future ends the chain as that future ends; what a step throws ends it failed.
    void aStepsFutureOrFailureIsTheChainsEnd()
    {
        QObject context;
        QCOMPARE(chainEndOf(futures::next(endedOnAWorker(StepEnd::value), &context,
                                          [](int value) {
                                              return futures::next(endedOnAWorker(StepEnd::value),
                                                                   [value](int more) { return value * 10 + more; });
                                          })),
                 QStringLiteral("value 77"));
        QCOMPARE(chainEndOf(futures::next(endedOnAWorker(StepEnd::value), &context,
                                          [](int) { return endedOnAWorker(StepEnd::failure); })),
                 QStringLiteral("failure: The disk is full."));
        QCOMPARE(chainEndOf(futures::next(endedOnAWorker(StepEnd::value), &context,
                                          [](int) -> int { throw std::runtime_error("No room on the page."); })),
                 QStringLiteral("failure: No room on the page."));
        QCOMPARE(chainEndOf(futures::next(endedOnAWorker(StepEnd::value), &context, [](int) {})),
                 QStringLiteral("done"));
    }

    // A context gone before its future ends runs nothing, and the chain ends cancelled.
    void aStepWhoseContextWentRunsNothing()
    {
        QPromise<int> promise;
        promise.start();
        auto *context = new QObject;
        int runs = 0;
        QFuture<int> chain = futures::next(promise.future(), context, [&runs](int value) {
            ++runs;
            return value;
        });
        delete context;
        promise.addResult(3);
        promise.finish();
        QCOMPARE(chainEndOf(chain), QStringLiteral("cancelled"));
        QCOMPARE(runs, 0);
    }

    void aCancellationCanBeTurnedIntoAValue_data()
    {
        QTest::addColumn<StepEnd>("end");
        QTest::addColumn<QString>("chainEnd");
        QTest::newRow("value") << StepEnd::value << QStringLiteral("value 7");
        QTest::newRow("failure") << StepEnd::failure << QStringLiteral("failure: The disk is full.");
        QTest::newRow("cancelled") << StepEnd::cancelled << QStringLiteral("value 0");
    }

    void aCancellationCanBeTurnedIntoAValue()
    {
        QFETCH(StepEnd, end);
        QFETCH(QString, chainEnd);
        QObject context;
        QCOMPARE(chainEndOf(futures::cancelledAs(endedOnAWorker(end), &context, 0)), chainEnd);
    }

    // The work after a value runs on the pool, not on the window's thread.
    void workAfterAValueRunsOnThePool()
    {
        QThread *window = QThread::currentThread();
        std::atomic<bool> onWindow{true};
        QFuture<int> chain = futures::nextOnPool(endedOnAWorker(StepEnd::value), [&onWindow, window](int value) {
            onWindow = QThread::currentThread() == window;
            return value * 2;
        });
        QVERIFY(testsupport::waitUntil([&] { return chain.isFinished(); }));
        QCOMPARE(chainEndOf(chain), QStringLiteral("value 14"));
        QVERIFY(!onWindow);
    }

    // Chains attached while a worker ends their futures (each just as its step is attached): every chain ends
    // once, as its future did. About a second.
    void chainsAttachedWhileTheirFuturesEndEndOnce()
    {
        constexpr int count = 48;
        QObject context;
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        for (; rounds < 1000 && clock.elapsed() < 1000; ++rounds) {
            std::vector<std::unique_ptr<QPromise<int>>> promises;
            std::vector<QFuture<int>> ends;
            for (int i = 0; i < count; ++i) {
                promises.push_back(std::make_unique<QPromise<int>>());
                promises.back()->start();
                ends.push_back(promises.back()->future());
            }
            const auto endOfItem = [rounds](int i) { return StepEnd((i + rounds) % 3); };
            std::atomic<int> attached{-1};
            std::atomic<int> ending{-1};
            QThread *worker = QThread::create([&promises, &attached, &ending, endOfItem] {
                for (int i = 0; i < count; ++i) {
                    while (attached.load(std::memory_order_acquire) < i - 1)
                        QThread::yieldCurrentThread();
                    ending.store(i, std::memory_order_release);
                    QPromise<int> &promise = *promises[i];
                    if (endOfItem(i) == StepEnd::value)
                        promise.addResult(i);
                    else if (endOfItem(i) == StepEnd::failure)
                        promise.setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
                    else
                        promise.future().cancel();
                    promise.finish();
                }
            });
            worker->start();
            std::vector<int> runs(count, 0);
            std::vector<QFuture<int>> chains;
            for (int i = 0; i < count; ++i) {
                while (ending.load(std::memory_order_acquire) < i)
                    QThread::yieldCurrentThread();
                chains.push_back(futures::next(ends[i], &context, [&runs, i](int value) {
                    ++runs[i];
                    return value;
                }));
                attached.store(i, std::memory_order_release);
            }
            worker->wait();
            delete worker;
            testsupport::settleEvents();
            for (int i = 0; i < count; ++i) {
                const StepEnd end = endOfItem(i);
                const QString wanted = end == StepEnd::value     ? QStringLiteral("value %1").arg(i)
                                       : end == StepEnd::failure ? QStringLiteral("failure: The disk is full.")
                                                                 : QStringLiteral("cancelled");
                QCOMPARE(chainEndOf(chains[i]), wanted);
                QCOMPARE(runs[i], end == StepEnd::value ? 1 : 0);
            }
        }
        qInfo("%d rounds of %d chains", rounds, count);
    }
};

VARNELO_QTEST(FutureStepsTest)
#include "future_steps_test.moc"
