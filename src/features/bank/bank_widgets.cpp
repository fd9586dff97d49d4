/*
 * Builds the plain widgets that screens are put together from, and empties layouts for refilling.
 * New widgets belong to the parent passed in, and the layout to fill is handed back through an
 * optional pointer.
 */
#include "features/bank/bank_widgets.h"

#include "features/common/labels.h"

#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bankui {

QFrame *card(const QString &objectName, QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // A caller with no use for the layout may pass null; the frame owns it either way.
    if (layout)
        *layout = column;
    return frame;
}

QLabel *smallLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    QFont small = label->font();
    // Relative to the label's own font, so it follows the base size: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QPushButton *button(const QString &objectName, const QString &text, QWidget *parent, bool filled,
                    std::optional<Glyph> glyph)
{
    // QPushButton takes a single "&" as the mark of a shortcut letter, so each is doubled to show
    // as typed.
    auto *b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    b->setObjectName(objectName);
    b->setProperty("filled", filled);
    // In a dialog, a button with auto-default on can be pressed by Enter.
    b->setAutoDefault(false);
    if (glyph)
        setGlyphIcon(b, *glyph, 18, filled ? QPalette::HighlightedText : QPalette::Highlight);
    return b;
}

QScrollArea *scrollColumn(const QString &objectName, QWidget *parent, QVBoxLayout **column)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content take the area's width, so wrapped labels wrap instead of running wide.
    area->setWidgetResizable(true);
    auto *content = new QWidget(area);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    area->setWidget(content);
    if (column)
        *column = layout;
    return area;
}

void clearLayout(QVBoxLayout *layout)
{
    // takeAt(0) hands over the first item and moves the rest up; null ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Later: the widget may be the one whose click is being handled.
            w->hide();
            w->setParent(nullptr); // out of the screen's children at once
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            while (QLayoutItem *sub = inner->takeAt(0)) {
                if (QWidget *subWidget = sub->widget()) {
                    subWidget->hide();
                    subWidget->setParent(nullptr);
                    subWidget->deleteLater();
                }
                // Frees the layout item alone; its widget is left to deleteLater().
                delete sub;
            }
        }
        // For a nested layout the item is the layout itself, deleted here once emptied.
        delete item;
    }
}

} // namespace bankui
