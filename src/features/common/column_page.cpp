/*
 * Fills a Page with one host widget whose layout holds the scrolled column first and any footer
 * rows after it, so footers stay in place while the column scrolls. addCardList builds on both:
 * the cards' host goes in the column, the add button in a footer.
 */
#include "features/common/column_page.h"

#include "features/common/icons.h"
#include "features/common/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ColumnPage::ColumnPage(const QString &title, std::function<void()> close, const CentredColumnStyle &style,
                       QWidget *parent)
    : Page(title, std::move(close), parent)
{
    titleBar()->titleLabel()->setObjectName(QStringLiteral("screenTitle"));
    auto *host = new QWidget(this);
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    const CentredColumn centred = centredColumn(host, m_content, style);
    m_scroll = centred.scroll;
    m_columnWidget = centred.column;
    m_column = centred.body;
    setContent(host);
    showContent();
}

void ColumnPage::addFooter(QLayout *row)
{
    // The scroll area above has the stretch, so the row keeps its own height; further calls stack
    // downwards. The layout takes ownership, so `row` must not have a parent yet.
    m_content->addLayout(row);
}

ColumnPage::CardList ColumnPage::addCardList(QFrame *intro, const QString &addText, const QString &addName)
{
    CardList out;
    m_column->addWidget(intro);
    out.host = new QWidget(m_columnWidget);
    out.rows = new QVBoxLayout(out.host);
    out.rows->setContentsMargins(0, 0, 0, 0);
    out.rows->setSpacing(8);
    m_column->addWidget(out.host);
    // Takes the spare height so that a few cards stay at the top. Cards belong in out.rows, since
    // a widget added to the column later would land below this stretch.
    m_column->addStretch();

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    out.add = new QPushButton(addText, content());
    out.add->setObjectName(addName);
    out.add->setProperty("filled", true);
    setGlyphIcon(out.add, Glyph::add, 18, QPalette::ButtonText);
    footer->addWidget(out.add);
    addFooter(footer);
    return out;
}
