#pragma once

#include "core/import/import_cancel.h"

#include <QDeadlineTimer>
#include <QFrame>
#include <QtConcurrent>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

// When a read that is still running says that it takes long.
inline constexpr std::chrono::milliseconds kSlowReadingAfter{3000};

// What a screen shows while a chosen file is read away from the window ("readingCard"): "Reading {file name}…"
// ("readingText"), an endless progress bar ("busyIndicator") with "Cancel" ("cancelReadingButton") beside it,
// which emits cancelled(), and under them the sentence that the file takes long once `slowAt` has passed
// ("readingSlowText").
class ReadingCard : public QFrame
{
    Q_OBJECT
public:
    ReadingCard(const QString &fileName, QDeadlineTimer slowAt, QWidget *parent = nullptr);

    static QString readingText(const QString &fileName);
    static QString slowText();

signals:
    void cancelled();
};

// One read of a file away from the window: the flag that abandons it, and the deadline after which it says
// that it takes long. Abandoning a read sets the flag; the readers stop at their next look at it.
struct FileReadTicket
{
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    QDeadlineTimer slowAt;

    void abandon() const { cancel->store(true); }
};

// Runs `work` on a pool thread under the ticket's flag; a read abandoned meanwhile ends with ImportCancelled,
// which the returned future carries like any other failure.
template <class F> auto readAwayFromWindow(const FileReadTicket &ticket, F work)
{
    return QtConcurrent::run([cancel = ticket.cancel, work = std::move(work)]() mutable {
        ImportCancelScope scope(cancel.get());
        checkImportCancelled();
        return work();
    });
}
