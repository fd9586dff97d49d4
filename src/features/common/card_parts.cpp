/*
 * Builds the cards, labels, buttons and file tile as ordinary Qt widgets under the given parent,
 * with dynamic properties and object names set on them, and keeps the state of one file read.
 * FileReading goes from choose to begin to stop: the ticket belongs to the current read, and
 * `reading` is true only between begin and the next choose or stop, unless the screen sets it
 * itself.
 */
#include "features/common/card_parts.h"

#include "features/common/clickable_card.h"
#include "features/common/icon_button.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cardui {

QFrame *card(const QString &objectName, QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // `layout` may be null for a caller that does not need the column; the frame owns it either
    // way.
    if (layout)
        *layout = column;
    return frame;
}

QLabel *boldLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel *smallLabel(const QString &objectName, const QString &text, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    QFont small = label->font();
    // Scales the label's own font, so 10 pt becomes 9 pt. The font must be sized in points, as
    // pointSizeF gives -1 for one sized in pixels.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QPushButton *button(const QString &objectName, const QString &text, QWidget *parent, bool filled,
                    std::optional<Glyph> glyph)
{
    // Qt takes a single "&" in button text as the mark of a shortcut letter, so each one is
    // doubled: "Save & close" is set as "Save && close" and shows one "&".
    auto *b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    b->setObjectName(objectName);
    b->setProperty("filled", filled);
    // A push button in a dialog is auto-default otherwise, and Enter could press it.
    b->setAutoDefault(false);
    if (glyph)
        setGlyphIcon(b, *glyph, 18, filled ? QPalette::HighlightedText : QPalette::Highlight);
    return b;
}

std::function<void(std::exception_ptr)> failureMessage(QWidget *screen, FailedAction action)
{
    // Captures `screen` as a bare pointer, so the handler may run only while the screen lives.
    return [screen, action](std::exception_ptr error) { showMessage(screen, errorText(action, error)); };
}

QWidget *fileTile(const QString &fileName, const QString &sizeText, const QString &choose, const QString &hint,
                  std::function<void()> pick, QWidget *parent)
{
    auto *tile = new ClickableCard(std::move(pick), parent);
    tile->setObjectName(QStringLiteral("fileTile"));
    tile->setProperty("card", true);
    tile->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(makeGlyphLabel(Glyph::fileImport, parent->palette().color(QPalette::Highlight), 24, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = plainLabel(QStringLiteral("fileTitle"), tile);
    // An empty name means no file yet and switches both lines together: "may.csv" with "12 KB"
    // gives the subtitle "12 KB · click to choose another", an empty name gives `hint`.
    const bool chosen = !fileName.isEmpty();
    title->setText(chosen ? fileName : choose);
    texts->addWidget(title);
    texts->addWidget(smallLabel(QStringLiteral("fileSubtitle"),
                                chosen ? sizeText + QStringLiteral(" \u00B7 click to choose another") : hint, tile,
                                "secondary"));
    row->addLayout(texts, 1);
    row->addWidget(makeGlyphLabel(Glyph::chevronRight, parent->palette().color(QPalette::PlaceholderText), 20, tile));
    return tile;
}

QToolButton *addRulesButton(TitleBar *bar, std::function<void()> openRules)
{
    QToolButton *rules = iconButton(QStringLiteral("rulesButton"), Glyph::tune, QStringLiteral("Matching rules"), bar);
    // The button is the connection's context as well, so the callback goes when the button does.
    QObject::connect(rules, &QToolButton::clicked, rules, [openRules = std::move(openRules)] {
        if (openRules)
            openRules();
    });
    bar->addTrailing(rules);
    return rules;
}

void FileReading::choose(const PickedFile &chosen)
{
    ticket.abandon();
    file = chosen;
    reading = false;
}

void FileReading::begin(std::chrono::milliseconds slowAfter)
{
    reading = true;
    // Replaces the ticket without abandoning the old one, so a running read has to be ended with
    // choose or stop first. The deadline counts from this call.
    ticket = FileReadTicket{};
    ticket.slowAt = QDeadlineTimer(slowAfter);
}

void FileReading::stop()
{
    ticket.abandon();
    reading = false;
    file.reset();
}

} // namespace cardui
