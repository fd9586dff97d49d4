#pragma once

#include "features/common/icons.h"

#include <QString>

#include <QFuture>

#include <exception>
#include <optional>
#include <type_traits>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Small building blocks the bank screens share: cards, labels in small type and buttons.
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
// Removes and deletes every item of a layout (widgets and nested layouts).
void clearLayout(QVBoxLayout *layout);

} // namespace bankui
