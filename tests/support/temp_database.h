#pragma once

#include "data/database/store/app_database.h"
#include "data/sql/connection.h"
#include "data/sql/executor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testsupport {

// A company database in a fresh temporary folder, opened on first use and removed afterwards.
class TempDatabase
{
public:
    TempDatabase() : m_path(m_dir.filePath("company/varnelo.sqlite")) {}
    ~TempDatabase()
    {
        if (m_db)
            m_db->close();
    }
    const QString &path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    AppDatabase &db()
    {
        if (!m_db)
            m_db = AppDatabase::open(m_path);
        return *m_db;
    }
    // Runs f on the database's worker and waits for it.
    template <class F> auto sync(F f) { return db().runSync(std::move(f)); }
    void reopen()
    {
        if (m_db)
            m_db->close();
        m_db = AppDatabase::open(m_path);
    }
    // Writes as another program would: with the company closed, through a connection of its own that has none of
    // this program's triggers (foreign keys on). The next db() opens the file again, as a window does.
    void writeElsewhere(const std::function<void(sql::Executor &)> &write)
    {
        if (m_db)
            m_db->close();
        m_db.reset();
        sql::Connection raw(m_path);
        raw.runSync([&](sql::Executor &ex) {
            ex.execute("PRAGMA foreign_keys = ON");
            write(ex);
        });
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AppDatabase> m_db;
};

// Spins the event loop until pred holds or the time runs out; returns whether it held.
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits until the database's worker has run everything queued on it so far, then delivers what that work
// posted to this thread: afterwards no earlier write can still bring a delivery (to show that none comes).
inline void drainWorker(AppDatabase &db)
{
    db.runSync([](sql::Executor &) {});
    QCoreApplication::sendPostedEvents();
}

} // namespace testsupport
