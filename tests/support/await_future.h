#pragma once

#include "support/temp_database.h"

#include <QFuture>

#include <stdexcept>

namespace testsupport {

// Spins the event loop until the future is done (continuations to context objects need it), then gives
// its result or rethrows its failure.
template <class T> T awaitFuture(QFuture<T> future, int timeoutMs = 10000)
{
    if (!waitUntil([&] { return future.isFinished(); }, timeoutMs))
        throw std::runtime_error("the future did not finish in time");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace testsupport
