#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// The next step of a chain of futures, taken when the future before it has ended.
//
// Not QFuture::then, onFailed or onCanceled: in Qt 6.4 a continuation attached at the instant another thread
// ends the future (between marking it finished and running its continuation) runs twice, the second time over a
// promise it has already handed on, which crashes (QFutureInterfaceBase::reportStarted). Those are safe only
// where the future ends on the thread that attaches the step; a step here is instead told of the end by a
// QFutureWatcher, which learns of it under the future's own lock and by an event to its own thread.
namespace futures {

namespace detail {

template <typename T> struct IsFuture : std::false_type
{
};
template <typename T> struct IsFuture<QFuture<T>> : std::true_type
{
    using Value = T;
};

// What `step` returns when handed the end of a QFuture<T>: the finished future, or its value (none for void).
template <typename T, typename Step> auto stepResult()
{
    if constexpr (std::is_invocable_v<Step &, QFuture<T>>)
        return std::type_identity<std::invoke_result_t<Step &, QFuture<T>>>();
    else if constexpr (std::is_void_v<T>)
        return std::type_identity<std::invoke_result_t<Step &>>();
    else
        return std::type_identity<std::invoke_result_t<Step &, const T &>>();
}
template <typename T, typename Step> using StepResult = typename decltype(stepResult<T, Step>())::type;

// The value a chain of this step ends with: what it returns, or what the future it returns brings.
template <typename R> struct ChainValue
{
    using type = R;
};
template <typename U> struct ChainValue<QFuture<U>>
{
    using type = U;
};

// The failure a finished future holds, if any.
template <typename T> std::exception_ptr failureHeldBy(QFuture<T> finished)
{
    try {
        finished.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs `f(finished)` on `context`'s thread once `future` has ended (at once when it has), through a watcher that
// is a child of `context`: if `context` goes first, `f` is dropped without running. The one watcher of the
// program's futures: whenEnded and the steps here, and the screens' whenDone (features/common/when_done.h).
template <typename T, typename F> void watch(QFuture<T> future, QObject *context, F f)
{
    if (future.isFinished()) {
        f(std::move(future));
        return;
    }
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, f = std::move(f)]() mutable {
        // `f` may delete `context` while it runs: the watcher leaves it first and goes later.
        auto run = std::move(f);
        QFutureWatcher<T> *self = watcher;
        QFuture<T> finished = self->future();
        self->setParent(nullptr);
        self->deleteLater();
        run(std::move(finished));
    });
    watcher->setFuture(std::move(future));
}

// Ends `promise` as `finished` ended: its value, its failure or its cancellation.
template <typename U> void settle(QPromise<U> &promise, QFuture<U> finished)
{
    if (const std::exception_ptr failure = detail::failureHeldBy(finished)) {
        promise.setException(failure);
    } else if (finished.isCanceled()) {
        promise.future().cancel();
    } else {
        if constexpr (!std::is_void_v<U>)
            promise.addResult(finished.result());
    }
    promise.finish();
}

} // namespace detail

// Runs `f(finished)` on `context`'s thread once `future` has ended, however it ended (at once when it has); if
// `context` goes first, nothing runs. Called on `context`'s thread.
template <typename T, typename F> void whenEnded(QFuture<T> future, QObject *context, F f)
{
    detail::watch(std::move(future), context, std::move(f));
}

// The future of `step` run on `context`'s thread once `future` has ended. A step taking the finished QFuture<T>
// runs whatever the end (but a cancellation with no failure, which passes on); a step taking the value (or
// nothing, after a QFuture<void>) runs only after a value, and a failure or a cancellation passes on to the
// chain's end. A step that returns a future is waited for in turn. What a step throws ends the chain with that
// failure. If `context` goes first, nothing more runs and the chain ends cancelled. Called on `context`'s thread.
template <typename T, typename Step> auto next(QFuture<T> future, QObject *context, Step step)
{
    using R = detail::StepResult<T, Step>;
    using U = typename detail::ChainValue<R>::type;
    auto promise = std::make_shared<QPromise<U>>();
    QFuture<U> chained = promise->future();
    promise->start();
    QPointer<QObject> target(context);
    detail::watch(std::move(future), context, [promise, target, step = std::move(step)](QFuture<T> finished) mutable {
        const std::exception_ptr failure = detail::failureHeldBy(finished);
        constexpr bool takesFuture = std::is_invocable_v<Step &, QFuture<T>>;
        if ((!failure && finished.isCanceled()) || (failure && !takesFuture)) {
            if (failure)
                promise->setException(failure);
            else
                promise->future().cancel();
            promise->finish();
            return;
        }
        try {
            const auto run = [&]() -> R {
                if constexpr (takesFuture)
                    return step(finished);
                else if constexpr (std::is_void_v<T>)
                    return step();
                else
                    return step(finished.result());
            };
            if constexpr (detail::IsFuture<R>::value) {
                QFuture<U> inner = run();
                if (!target) {
                    promise->future().cancel();
                    promise->finish();
                    return;
                }
                detail::watch(std::move(inner), target.data(),
                              [promise](QFuture<U> done) { detail::settle(*promise, std::move(done)); });
                return;
            } else if constexpr (std::is_void_v<R>) {
                run();
            } else {
                promise->addResult(run());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return chained;
}

// The same, handed over on the application's thread, which calls this.
template <typename T, typename Step> auto next(QFuture<T> future, Step step)
{
    return next(std::move(future), QCoreApplication::instance(), std::move(step));
}

// `future`, with a cancellation that holds no failure turned into the value `instead`, on `context`'s thread.
template <typename T> QFuture<T> cancelledAs(QFuture<T> future, QObject *context, T instead)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> chained = promise->future();
    promise->start();
    detail::watch(std::move(future), context, [promise, instead = std::move(instead)](QFuture<T> finished) {
        if (finished.isCanceled() && !detail::failureHeldBy(finished)) {
            promise->addResult(instead);
            promise->finish();
            return;
        }
        detail::settle(*promise, std::move(finished));
    });
    return chained;
}

// The future of `work(value)` run on the shared thread pool once `future` has brought its value; a failure or a
// cancellation passes on. The hand-over goes through the application's thread, which calls this.
template <typename T, typename Work> auto nextOnPool(QFuture<T> future, Work work)
{
    return next(std::move(future), QCoreApplication::instance(),
                [work = std::move(work)](const T &value) mutable { return QtConcurrent::run(std::move(work), value); });
}

} // namespace futures
