#pragma once

#include "core/platform/future_steps.h"
#include "features/common/when_done.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace reportsui {

template <typename> struct FutureResult;
template <typename R> struct FutureResult<QFuture<R>>
{
    using type = R;
};

// Starts `next(value)` on the window's thread with what `first` brings, while `owner` is there and not in a closed
// page, and hands the caller one future for both steps. A failure of either step, or one `next` throws, fails the
// returned future; when the owner has gone first it ends cancelled.
template <typename T, typename Next> auto thenOnWindow(QFuture<T> first, QObject *owner, Next next)
{
    using R = typename FutureResult<std::invoke_result_t<Next &, T>>::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> both = promise->future();
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    onResult(
        std::move(first), owner,
        [promise, fail, next = std::move(next)](T value) mutable {
            QFuture<R> second;
            try {
                second = next(std::move(value));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            futures::next(second, [promise](QFuture<R> done) {
                try {
                    promise->addResult(done.result());
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
        },
        fail);
    return both;
}

} // namespace reportsui
