#pragma once

#include "features/common/icons.h"

#include <QList>
#include <QStackedWidget>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

// What the list pages are built from: the search row under the title, a note in place of rows, and the body of
// rows opened by a click or Enter.

// The search field of a list page ("searchField"): `hint` as its placeholder, the search glyph in front.
QLineEdit *listSearchField(const QString &hint, QWidget *parent);

// The row under a list page's title that holds its search field (listSearchField), for a Page's `addHeader`.
struct SearchRow
{
    QWidget *row = nullptr;
    QLineEdit *search = nullptr;
};
SearchRow listSearchRow(const QString &hint, QWidget *parent);

// A secondary line centred where the rows would be ("No parties yet", "No ledger matches this name").
QLabel *listNote(const QString &objectName, const QString &text, QWidget *parent);

// A row of a RowList: the `leading` widget (a badge, a code) when given, a semi-bold title ("rowTitle", its full
// text as the tooltip) over a secondary subtitle ("rowSubtitle"), and the `trailing` widgets (a switch, the
// row's buttons). `titleLabel` and `subtitleLabel` receive the two labels.
QWidget *listRow(QWidget *leading, const QString &title, const QString &subtitle, const QList<QWidget *> &trailing,
                 QLabel **titleLabel = nullptr, QLabel **subtitleLabel = nullptr);

// The filled button that starts a new one of what a list holds ("New Recipe"); hidden until a screen shows it.
QPushButton *newButton(const QString &text, const QString &objectName, Glyph glyph, QWidget *parent);

// A row for a RowList: `leading` (a badge or a glyph) before the title, in semi-bold over its secondary line,
// and `trailing` (a button) at the end; either may be null. A title too long for the row is cut.
struct ListRow
{
    QWidget *row = nullptr;
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
};
ListRow listRow(QWidget *leading, const QString &title, const QString &subtitle, QWidget *trailing = nullptr);

// The rows of a list page, its empty text when it has none, or why they could not be read ("loadError"). Each
// row is a widget with an id; a click on a row, or Enter on the current one, opens it. Scrolling to the end
// asks for more.
class RowList : public QStackedWidget
{
    Q_OBJECT
public:
    RowList(const QString &listName, const QString &emptyText, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    void setEmptyText(const QString &text);
    // Called with the row's index when a row is opened.
    void onOpen(std::function<void(int row)> open);
    // Called when the list is scrolled to (near) its end.
    void onNearEnd(std::function<void()> more);

    // Replaces the rows, keeping the place the list was scrolled to and the current row (by its id): `fill` adds
    // the rows with `addRow`; with none, the empty text shows.
    void showRows(const std::function<void()> &fill);
    void addRow(QWidget *row, qint64 id);
    // A row the list's item delegate draws from the item's text and data: no widget per row, for long lists.
    QListWidgetItem *addItem(const QString &text, qint64 id);
    // Drops the rows and shows the empty text.
    void clear();
    // Says why the rows could not be read, in their place; the next rows shown replace it.
    void showFailure(std::exception_ptr error);
    QString failure() const;

private:
    QLabel *m_empty;
    QListWidget *m_list;
    QLabel *m_failure;
    std::function<void(int)> m_open;
    std::function<void()> m_more;
};
