#pragma once

#include "features/common/clickable_card.h"
#include "features/common/icons.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QVBoxLayout>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// What the business profile's sections are made of: fields with their captions, cards to choose among, and lines
// that lead to another page.
namespace profileui {

// The small print of the page (a warning, a note, the version): the widget's font at 9 points.
QFont smallPrint(const QWidget *widget);
// The thin line between two sections.
QFrame *sectionDivider(QWidget *parent);
// A field with its caption above and an optional note below.
QWidget *field(const QString &caption, QWidget *input, const QString &note, QWidget *parent);
QLineEdit *line(const QString &name, QWidget *parent);
// A text field `lines` lines high; Tab leaves it.
QPlainTextEdit *lines(const QString &name, int lines, QWidget *parent);

// A card chosen among several: a radio mark, a title and a line of description; the chosen one is tinted.
ClickableCard *choiceCard(const QString &name, const QString &title, const QString &description,
                          std::function<void()> onClick, QRadioButton **radio, QWidget *parent);
// Marks `card` chosen or not.
void mark(ClickableCard *card, QRadioButton *radio, bool chosen);

// A choice card for each of `Choice::all()` ("<prefix><id>"), added to `body`; choosing one calls `choose`.
template <typename Choice, typename Choose>
void addChoiceCards(const QString &prefix, Choose choose, QVBoxLayout *body, QList<ClickableCard *> &cards,
                    QList<QRadioButton *> &radios)
{
    QWidget *column = body->parentWidget();
    for (Choice choice : Choice::all()) {
        QRadioButton *radio = nullptr;
        cards.append(choiceCard(
            prefix + choice.id(), choice.label(), choice.description(), [choose, choice] { choose(choice); }, &radio,
            column));
        radios.append(radio);
        body->addWidget(cards.last());
    }
}

// A line that opens something: an icon, a title, a subtitle (named "<name>Subtitle") and a chevron.
ClickableCard *linkRow(const QString &name, const QString &title, const QString &subtitle, Glyph glyph,
                       std::function<void()> onClick, QWidget *parent, QLabel **subtitleLabel = nullptr,
                       QLabel **chevron = nullptr);

} // namespace profileui
