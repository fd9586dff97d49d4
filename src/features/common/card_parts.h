#pragma once

#include "core/files/picked_file.h"
#include "features/common/error_text.h"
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
class QToolButton;
class TitleBar;
class QVBoxLayout;
class QWidget;

// Small building blocks of the bank and import screens: cards, labels in small type and buttons, the chosen file's
// tile and its read.
namespace cardui {

// A card frame with a vertical layout of 16 by 12 margins.
QFrame *card(const QString &objectName, QWidget *parent, QVBoxLayout **layout);
// A plain-text label in small type; `role` as for plainLabel.
QLabel *smallLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role = nullptr);
// A plain-text label in bold (a card's title, an amount); `role` as for plainLabel.
QLabel *boldLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role = nullptr);
// A push button: filled or outlined, with a glyph when given.
QPushButton *button(const QString &objectName, const QString &text, QWidget *parent, bool filled = false,
                    std::optional<Glyph> glyph = std::nullopt);
// A failure handler for onResult that says in the window's message bar that `action` failed.
std::function<void(std::exception_ptr)> failureMessage(QWidget *screen, FailedAction action);
// The tile that chooses the file to import ("fileTile"): the file's name ("fileTitle") over its size and
// "click to choose another" ("fileSubtitle"), or, before one is chosen, `choose` over `hint`. A click calls
// `pick`.
QWidget *fileTile(const QString &fileName, const QString &sizeText, const QString &choose, const QString &hint,
                  std::function<void()> pick, QWidget *parent);
// "Matching rules" ("rulesButton") at the end of `bar`; it calls `openRules` when that is set.
QToolButton *addRulesButton(TitleBar *bar, std::function<void()> openRules);
// A chosen file and its read away from the window; the screen's page drops the answer of a read it no longer
// wants. Choosing again or stopping abandons the read before.
struct FileReading
{
    std::optional<PickedFile> file;
    FileReadTicket ticket;
    bool reading = false;

    // Takes `chosen` as the file, abandoning a read still running.
    void choose(const PickedFile &chosen);
    // Starts the read of the chosen file; it says it takes long after `slowAfter`.
    void begin(std::chrono::milliseconds slowAfter);
    // Abandons a running read and forgets the file.
    void stop();
};
} // namespace cardui
