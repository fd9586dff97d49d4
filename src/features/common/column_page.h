#pragma once

#include "features/common/centred_column.h"
#include "features/common/page.h"

class QFrame;
class QLayout;
class QPushButton;

// The settings-style page: the title row, then one column of at most the style's width centred in the width
// left, scrolled as a whole when taller than the window, with a Page's states and reads. The column shows at
// once; a page that reads before it can show anything starts with `showLoading` and shows the column when the
// read arrives, and a failed read shows "Could not load: …" with Retry in its place. The title is the label
// named "screenTitle".
class ColumnPage : public Page
{
    Q_OBJECT
public:
    ColumnPage(const QString &title, std::function<void()> close, const CentredColumnStyle &style = {},
               QWidget *parent = nullptr);

    QScrollArea *scroll() const { return m_scroll; }

protected:
    // What the column holds, top to bottom, and the widget that parents it.
    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }
    // A row under the scrolled column, at the foot of the page (the add button of a list of cards).
    void addFooter(QLayout *row);

    // A page that lists a few cards: `intro` on top, the column the cards go in, and the filled add button at the
    // foot of the page.
    struct CardList
    {
        QWidget *host = nullptr;
        QVBoxLayout *rows = nullptr;
        QPushButton *add = nullptr;
    };
    CardList addCardList(QFrame *intro, const QString &addText, const QString &addName);

private:
    QVBoxLayout *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_columnWidget = nullptr;
    QVBoxLayout *m_column = nullptr;
};
