#pragma once

#include "support/temp_database.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

// Ways for a test to let work already started finish before it looks, without a fixed wait: each one waits
// on the work itself, so it takes as long as that work and no longer.
namespace testsupport {

// Delivers every event already posted to this thread (layout requests, queued calls, deferred deletes), a few
// rounds over, so what one delivery posts is delivered too: a shown widget has then laid itself out.
inline void settleEvents(int rounds = 4)
{
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Also lets the database's worker run what is queued on it and hands over what that work posted, a few rounds
// over, so a chain of reads and answers has ended: a check that nothing came then means something.
inline void settle(AppDatabase &db, int rounds = 4)
{
    for (int round = 0; round < rounds; ++round) {
        drainWorker(db);
        settleEvents(1);
    }
}

// Also waits for the jobs of the shared thread pool (files read off the user-interface thread).
inline void settleJobs(int rounds = 4)
{
    for (int round = 0; round < rounds; ++round) {
        QThreadPool::globalInstance()->waitForDone(10000);
        settleEvents(1);
    }
}

} // namespace testsupport
