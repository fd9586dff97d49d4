#pragma once

#include <QMargins>
#include <QString>

#include <functional>

class QFrame;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TitleBar;

// The settings-style page: a title row, then one column of at most `maxWidth` pixels centred in the width
// left, scrolled as a whole when taller than the window.
struct CentredColumnStyle
{
    int maxWidth = 640;
    // Between the column's parts.
    int spacing = 8;
    // Round the column, inside the scrolled area.
    QMargins margins{16, 16, 16, 16};
};

struct CentredColumn
{
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *body = nullptr;
};

// Adds the scrolled, centred column to `into` (stretched to take the height left) and hands back its parts.
CentredColumn centredColumn(QWidget *page, QVBoxLayout *into, const CentredColumnStyle &style = {});
// The same column for a place that takes a widget rather than a layout (a page's content, a stack): the caller
// puts `scroll` where it goes.
CentredColumn centredContent(QWidget *parent, const CentredColumnStyle &style = {});
// `content` alone in such a column no wider than `maxWidth`, for a form: Tab never moves into a field out of view.
QScrollArea *centredColumn(QWidget *content, QWidget *parent, int maxWidth);

struct CentredPage
{
    QVBoxLayout *layout = nullptr;
    TitleBar *titleBar = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *body = nullptr;
};

// Lays `page` out as a settings-style page: the title row titled `title` (the label named "screenTitle") with
// a back arrow that calls `back`, then the centred column. Anything that follows the column (a row of buttons
// at the foot) is added to `layout`.
CentredPage centredPage(QWidget *page, const QString &title, std::function<void()> back,
                        const CentredColumnStyle &style = {});
// The same, for a screen whose close action is filled in after it is built: the arrow calls `*close` when
// it is set at the time.
CentredPage centredPage(QWidget *page, const QString &title, const std::function<void()> *close,
                        const CentredColumnStyle &style = {});

// A page that lists a few cards: its introduction, the column the cards go in, and the filled add button at
// the foot of the page.
struct CentredList
{
    QWidget *host = nullptr;
    QVBoxLayout *rows = nullptr;
    QPushButton *add = nullptr;
};

CentredList centredList(const CentredPage &page, QFrame *intro, const QString &addText, const QString &addName);

// The tinted card that opens such a page with a few sentences about it.
QFrame *introCard(const QString &objectName, const QString &text, QWidget *parent);
