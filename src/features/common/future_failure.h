#pragma once

#include <QFuture>

#include <exception>
#include <type_traits>

// The failure a finished future carries, or none; waits for the future first.
template <class T> std::exception_ptr failureOf(QFuture<T> &future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            future.result();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
