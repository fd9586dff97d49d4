#include "features/common/centred_column.h"

#include "features/common/icons.h"
#include "features/common/scroll_follow.h"
#include "features/common/scrolled.h"
#include "features/common/title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

CentredColumn centredColumn(QWidget *page, QVBoxLayout *into, const CentredColumnStyle &style)
{
    const CentredColumn out = centredContent(page, style);
    into->addWidget(out.scroll, 1);
    return out;
}

CentredColumn centredContent(QWidget *parent, const CentredColumnStyle &style)
{
    CentredColumn out;
    auto *host = new QWidget;
    auto *hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(style.margins);
    out.column = new QWidget(host);
    out.column->setMaximumWidth(style.maxWidth);
    out.body = new QVBoxLayout(out.column);
    out.body->setContentsMargins(0, 0, 0, 0);
    out.body->setSpacing(style.spacing);
    hostRow->addStretch(1);
    hostRow->addWidget(out.column, 8);
    hostRow->addStretch(1);
    out.scroll = scrolledArea(host, parent);
    return out;
}

QScrollArea *centredColumn(QWidget *content, QWidget *parent, int maxWidth)
{
    const CentredColumn centred = centredContent(parent, {maxWidth, 0, QMargins(24, 20, 24, 24)});
    content->setParent(centred.column);
    centred.body->addWidget(content);
    followFocus(centred.scroll);
    return centred.scroll;
}

CentredPage centredPage(QWidget *page, const QString &title, std::function<void()> back,
                        const CentredColumnStyle &style)
{
    CentredPage out;
    out.layout = new QVBoxLayout(page);
    out.layout->setContentsMargins(0, 0, 0, 0);
    out.layout->setSpacing(0);
    out.titleBar = new TitleBar(title, page, QStringLiteral("screenTitle"));
    if (back)
        out.titleBar->addBackButton(std::move(back));
    out.layout->addWidget(out.titleBar);
    const CentredColumn content = centredColumn(page, out.layout, style);
    out.scroll = content.scroll;
    out.column = content.column;
    out.body = content.body;
    return out;
}

CentredPage centredPage(QWidget *page, const QString &title, const std::function<void()> *close,
                        const CentredColumnStyle &style)
{
    return centredPage(
        page, title,
        [close] {
            if (*close)
                (*close)();
        },
        style);
}

CentredList centredList(const CentredPage &page, QFrame *intro, const QString &addText, const QString &addName)
{
    CentredList out;
    page.body->addWidget(intro);
    out.host = new QWidget(page.column);
    out.rows = new QVBoxLayout(out.host);
    out.rows->setContentsMargins(0, 0, 0, 0);
    out.rows->setSpacing(8);
    page.body->addWidget(out.host);
    page.body->addStretch();

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    QWidget *owner = page.layout->parentWidget();
    out.add = new QPushButton(addText, owner);
    out.add->setObjectName(addName);
    out.add->setProperty("filled", true);
    setGlyphIcon(out.add, Glyph::add, 18, QPalette::ButtonText);
    footer->addWidget(out.add);
    page.layout->addLayout(footer);
    return out;
}

QFrame *introCard(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("card", true);
    card->setProperty("selected", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(text, card);
    label->setWordWrap(true);
    row->addWidget(label);
    return card;
}
