/*
 * Builds a screen's title row as one horizontal layout. The title takes all the spare width, so a
 * back button can be put in at index 0 and trailing widgets appended after it.
 */
#include "features/common/title_bar.h"

#include "features/common/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TitleBar::TitleBar(const QString &title, QWidget *parent, const QString &titleObjectName) : QWidget(parent)
{
    setProperty("titleBar", true);
    // A QWidget subclass paints no style-sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(24, 12, 16, 12);
    m_row->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(titleObjectName);
    m_title->setProperty("role", "title");
    m_row->addWidget(m_title, 1);
}

QToolButton *TitleBar::addBackButton(std::function<void()> onBack, const QString &objectName)
{
    auto *back = new QToolButton(this);
    back->setObjectName(objectName);
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    // Never the keyboard's: a space typed into a page must not leave it. Esc does what the arrow does.
    back->setFocusPolicy(Qt::NoFocus);
    back->setIconSize(QSize(22, 22));
    setGlyphIcon(back, Glyph::back, 22, QPalette::WindowText);
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    m_row->insertWidget(0, back);
    // The button now stands at the left edge, so the margin there drops from 24 to 12; the other
    // three repeat the constructor's values.
    m_row->setContentsMargins(12, 12, 16, 12);
    return back;
}

void TitleBar::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    m_row->addWidget(widget);
}
