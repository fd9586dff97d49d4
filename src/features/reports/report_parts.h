#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <tuple>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QWidget;

// The small pieces the report tabs' pages are built of, beside the statement rows (statement_rows.h): section
// lines, grey notes, cards of label-value lines and the gaps and margins between them.
namespace reportparts {

// A section line: its title at the left in the highlight colour, a note at the right ("12 invoices").
QWidget *section(const QString &title, const QString &note);
// A grey line under a section ("None", "No liabilities posted").
QLabel *note(const QString &text, const QString &objectName);
// An empty strip of `height` pixels.
QWidget *gap(int height);
// `inner` with the page's side margins.
QWidget *padded(QWidget *inner);
// The card atop a statement, with the page's margins at the sides and above.
QWidget *topCard(QWidget *card);

// One line of a value card: label, value (none leaves the value out), bold. A label of "---" is a rule.
using ValueLine = std::tuple<QString, QString, bool>;
// A card of label-value lines, tinted by the theme's card property `tint` when given ("success").
QFrame *valueCard(const QList<ValueLine> &lines, const char *tint = nullptr);
// One line of a card: its label (object name, text) at the left and its value, named `valueName`, at the right,
// both bold when `bold`, added to the card's `column`; the value's label is returned for its text.
QLabel *valueLine(QWidget *card, QBoxLayout *column, const std::pair<QString, QString> &label, const QString &valueName,
                  bool bold);
// A checkable button of a row of segments, one of `group` when given, added at the end of `row`; wide enough for
// its label in the theme's checked look.
QPushButton *segment(const QString &text, const QString &objectName, QButtonGroup *group, QBoxLayout *row,
                     QWidget *parent);
// A value card's lines as "label | value", or the label alone when it has no value.
QStringList valueCardLines(const QWidget *card);

// An empty box named `objectName` that holds one widget: one added to its layout takes the place of the one before
// (a card read again after a save replaces its old self in place, with nothing shown twice).
QWidget *replacingBox(const QString &objectName);

// Makes a painted list part of a page that scrolls whole: as tall as its rows (all of one height), on the
// page's background.
void fitInPage(QListView *list);

} // namespace reportparts
