/*
 * Three flags decide when the screen reads again: m_behind marks a commit not yet covered,
 * m_reading holds further reads back, and m_rereading marks a call made from here. Commits, ended
 * reads and show events all go through catchUp, the one place that calls m_reread.
 */
#include "features/common/books_follower.h"

#include "data/database/store/books_changes.h"

#include <QEvent>
#include <QWidget>

BooksFollower::BooksFollower(AppDatabase &db, QWidget *screen, std::function<void()> reread)
    : QObject(screen), m_screen(screen), m_reread(std::move(reread))
{
    m_watch = watchBooksChanged(db, this, [this] { changed(); });
    screen->installEventFilter(this);
}

void BooksFollower::readStarted()
{
    m_reading = true;
    // A read the screen starts of its own reads every commit told so far.
    if (!m_rereading)
        m_behind = false;
}

void BooksFollower::readEnded()
{
    m_reading = false;
    catchUp();
}

bool BooksFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && event->type() == QEvent::Show)
        catchUp();
    return QObject::eventFilter(watched, event);
}

void BooksFollower::changed()
{
    m_behind = true;
    catchUp();
}

void BooksFollower::catchUp()
{
    if (!m_behind || m_reading || !m_screen->isVisible())
        return;
    // Cleared before the call, so a commit told during m_reread sets it again.
    m_behind = false;
    m_rereading = true;
    m_reread();
    m_rereading = false;
}
