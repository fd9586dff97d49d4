#pragma once

#include "core/platform/watch_handle.h"

#include <QObject>

#include <functional>

class AppDatabase;
class QWidget;

// Keeps a screen whose figures are read on demand (a report tab, the item stock ledger) up to date with the
// company file: after every commit to the books, through this window or by another one, it calls `reread` while
// the screen is shown, and when the screen is next shown otherwise. The screen reads again without blanking what
// it shows (`rereading` tells its read so) and keeps its period, view and scroll place. A commit that comes while a
// read runs is read once that read has ended, so a burst of commits gives one read more, never a queue of them.
class BooksFollower : public QObject
{
public:
    BooksFollower(AppDatabase &db, QWidget *screen, std::function<void()> reread);

    // True while `reread` runs: the read it starts keeps the figures shown until the new ones arrive.
    bool rereading() const { return m_rereading; }
    // A commit has come that no read started since covers.
    bool isBehind() const { return m_behind; }
    // The screen started a read (its own, or the one `reread` asks for).
    void readStarted();
    // The screen's newest read has ended, shown or failed.
    void readEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();
    void catchUp();

    QWidget *m_screen;
    std::function<void()> m_reread;
    sql::WatchHandle m_watch;
    bool m_behind = false;
    bool m_reading = false;
    bool m_rereading = false;
};
