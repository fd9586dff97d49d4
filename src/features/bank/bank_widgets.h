#pragma once

#include "core/files/picked_file.h"
#include "features/common/icons.h"
#include "features/common/reading_card.h"

#include <QString>

#include <QFuture>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class TitleBar;
class QVBoxLayout;
class QWidget;

// Small building blocks the bank and return-import screens share: cards, labels in small type and buttons.
namespace bankui {

// A card frame with a vertical layout of 16 by 12 margins.
QFrame *card(const QString &objectName, QWidget *parent, QVBoxLayout **layout);
// A plain-text label in small type; `role` as for plainLabel.
QLabel *smallLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role = nullptr);
// A push button: filled or outlined, with a glyph when given.
QPushButton *button(const QString &objectName, const QString &text, QWidget *parent, bool filled = false,
                    std::optional<Glyph> glyph = std::nullopt);
// A scrolling column: the area and the layout its content is added to (16 units of margin).
QScrollArea *scrollColumn(const QString &objectName, QWidget *parent, QVBoxLayout **column);
// The failure a finished future carries, or none.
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
// The tile that chooses the file to import ("fileTile"): the file's name ("fileTitle") over its size and
// "click to choose another" ("fileSubtitle"), or, before one is chosen, `choose` over `hint`. A click calls
// `pick`.
QWidget *fileTile(const QString &fileName, const QString &sizeText, const QString &choose, const QString &hint,
                  std::function<void()> pick, QWidget *parent);
// Lays `page` out under its title row: the back arrow when `close` is set, and "Matching rules"
// ("rulesButton"), which calls `openRules` when it is set at the time. The page's parts go in `layout`.
struct TitledPage
{
    QVBoxLayout *layout = nullptr;
    TitleBar *bar = nullptr;
};
TitledPage titledPage(QWidget *page, const QString &title, const std::function<void()> &close,
                      const std::function<void()> *openRules);
// A chosen file and its read away from the window. Only the latest read counts: choosing again or stopping
// abandons the read before and makes its answer stale.
struct FileReading
{
    std::optional<PickedFile> file;
    FileReadTicket ticket;
    int generation = 0;
    bool reading = false;

    // Takes `chosen` as the file, abandoning a read still running; returns the number of the read to come.
    int choose(const PickedFile &chosen);
    // Starts the read of the chosen file; it says it takes long after `slowAfter`.
    void begin(std::chrono::milliseconds slowAfter);
    // Abandons a running read and forgets the file.
    void stop();
};
// Removes and deletes every item of a layout (widgets and nested layouts).
void clearLayout(QVBoxLayout *layout);

} // namespace bankui
