#pragma once

#include "features/common/when_done.h"

#include <exception>
#include <functional>
#include <utility>

// The newest of a widget's reads: a read started after another drops what the older one brings, result or
// failure. For a part of a screen that reads on its own and is no Page (a figure card of the home screen); a
// Page reads by `load`.
class LatestRead
{
public:
    // Hands the result of `future` to `done`, or its failure to `failed`, on the window's thread while `owner` is
    // there and no later read has started (onResult).
    template <typename T, typename Done>
    void start(QFuture<T> future, QObject *owner, Done done, std::function<void(std::exception_ptr)> failed)
    {
        const int ticket = ++m_ticket;
        onResult(
            std::move(future), owner,
            [this, ticket, done = std::move(done)](const auto &...result) mutable {
                if (ticket == m_ticket)
                    done(result...);
            },
            [this, ticket, failed = std::move(failed)](std::exception_ptr error) {
                if (ticket == m_ticket && failed)
                    failed(error);
            });
    }

    // Drops what a read still running would bring (the widget shows something newer that was not read).
    void drop() { ++m_ticket; }

private:
    int m_ticket = 0;
};
