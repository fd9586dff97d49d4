#pragma once

#include "core/platform/future_steps.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// What runs when a future finishes, on the window's thread, for a screen that may be gone by then.
//
// Nothing here goes through QFuture::then, onFailed or onCanceled, which in Qt 6.4 may run a continuation twice
// (core/platform/future_steps.h says when). Besides, `future.then(page, f)` reads `page` on the finishing thread,
// and runs `f` for a page its stack has closed but not yet deleted (which may open pages over its caller).
//
// `whenDone` watches the future as futures::whenEnded does, from a QFutureWatcher that is a child of the owner: an
// owner deleted takes the watcher with it, so nothing runs; an owner in a closed page runs nothing either (the
// page stack and Page::finish mark a page closed before it goes). The watcher holds its own copy of the future.

namespace pageclose {
inline constexpr char kClosed[] = "varneloPageClosed";

// Whether a finished future was cancelled with no failure to tell: it brings nothing, as behind QFuture::then.
template <typename T> bool cancelledWithoutFailure(QFuture<T> finished)
{
    if (!finished.isCanceled())
        return false;
    try {
        finished.waitForFinished(); // throws the failure a failed future holds
    } catch (...) {
        return false;
    }
    return true;
}
} // namespace pageclose

// Marks `page` as closed: what its futures bring from now on is dropped (the stack deletes it later).
inline void markPageClosed(QObject *page)
{
    page->setProperty(pageclose::kClosed, true);
}

// Whether `object` or a widget it stands in has been closed.
inline bool isInClosedPage(const QObject *object)
{
    for (; object; object = object->parent())
        if (object->property(pageclose::kClosed).toBool())
            return true;
    return false;
}

// Runs `f(finished)` with the finished (or failed) future on the owner's thread, while `owner` is there and not
// in a closed page; otherwise, or for a future cancelled with no failure, nothing runs. A future that has already
// finished runs `f` at once. Called on the owner's thread.
template <typename T, typename F> void whenDone(QFuture<T> future, QObject *owner, F f)
{
    if (!owner)
        return;
    futures::whenEnded(std::move(future), owner,
                       [owner = QPointer<QObject>(owner), f = std::move(f)](QFuture<T> finished) mutable {
                           if (!owner || isInClosedPage(owner) || pageclose::cancelledWithoutFailure(finished))
                               return;
                           f(std::move(finished));
                       });
}

// The result of `future` to `done` (nothing for a QFuture<void>), or its failure or what `done` throws to `failed`,
// on the window's thread while `owner` is there and not in a closed page. A cancelled future calls neither.
// `failed` is required: a failure is said to the user (errorText), or a handler that stays silent says in a
// comment why nothing needs saying.
template <typename T, typename Done, typename Failed>
void onResult(QFuture<T> future, QObject *owner, Done done, Failed failed)
{
    static_assert(std::is_invocable_v<Failed &, std::exception_ptr>,
                  "onResult needs a failure handler taking the failure (std::exception_ptr)");
    whenDone(std::move(future), owner,
             [done = std::move(done), failed = std::move(failed)](QFuture<T> finished) mutable {
                 std::exception_ptr error;
                 try {
                     // Reading a failed future throws its exception.
                     finished.waitForFinished();
                     if constexpr (!std::is_void_v<T>)
                         finished.result();
                 } catch (...) {
                     error = std::current_exception();
                 }
                 if (error) {
                     failed(error);
                     return;
                 }
                 // What `done` throws goes to `failed` too, as it did behind `.then(…).onFailed(…)`.
                 try {
                     if constexpr (std::is_void_v<T>)
                         done();
                     else
                         done(finished.result());
                 } catch (...) {
                     failed(std::current_exception());
                 }
             });
}
