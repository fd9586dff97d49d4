#pragma once

#include <QCoreApplication>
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
// `future.then(page, f)` is not safe for a page: Qt 6.4 reads `page` on the thread that finishes the future,
// so a page deleted at that instant is touched after its end; and a page its stack has closed lives on until
// its deferred delete, so `f` still runs for a page the user has left (and may open pages over its caller).
// `whenDone` sends the finished future to the application object instead and runs `f` there only while the
// page is neither deleted nor closed: the page stack and Page::finish mark a page closed before it goes.

namespace pageclose {
inline constexpr char kClosed[] = "varneloPageClosed";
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

// Runs `f(finished)` with the finished (or failed) future on the window's thread, while `owner` is there and not
// in a closed page; otherwise nothing runs. A future that has already finished runs `f` at once.
template <typename T, typename F> void whenDone(QFuture<T> future, QObject *owner, F f)
{
    future.then(qApp, [owner = QPointer<QObject>(owner), f = std::move(f)](QFuture<T> finished) mutable {
        if (!owner || isInClosedPage(owner))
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
