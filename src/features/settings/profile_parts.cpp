/*
 * Builds the pieces the profile page is put together from: captioned fields, dividers and
 * clickable cards. Both kinds of card start from the same base card and the same titled text
 * column; a choice card adds a radio mark and a link row adds an icon and an arrow. The functions
 * keep no state: the widgets belong to their Qt parents, and labels or radios the caller must
 * change later are handed back through pointer arguments.
 */
#include "features/settings/profile_parts.h"

#include "features/common/labels.h"
#include "features/common/restyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace profileui {

QFont smallPrint(const QWidget *widget)
{
    QFont small = widget->font();
    small.setPointSize(9);
    return small;
}

QFrame *sectionDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setProperty("role", "divider");
    return line;
}

// Adding `input` to the layout reparents it to the new box, so the parent it was created with is
// only temporary. Hiding or deleting the box takes the input with it.
QWidget *field(const QString &caption, QWidget *input, const QString &note, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(wrappedLabel(caption, box));
    column->addWidget(input);
    if (!note.isEmpty())
        column->addWidget(wrappedLabel(note, box, "secondary"));
    return box;
}

QLineEdit *line(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPlainTextEdit *lines(const QString &name, int count, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    // The height follows the font at the time of the call, plus 18 pixels for what surrounds the
    // text. With a line spacing of 16 and three lines it is 16 * 3 + 18 = 66.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * count + 18);
    return edit;
}

namespace {

// A card of the page ("card" style) that takes focus and calls `onClick` when clicked.
ClickableCard *_settingsCard(const QString &name, std::function<void()> onClick, QWidget *parent)
{
    auto *card = new ClickableCard(std::move(onClick), parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    card->setFocusPolicy(Qt::StrongFocus);
    return card;
}

// A column of texts in `card` headed by `title` in semi-bold.
QVBoxLayout *_headedColumn(const QString &title, QWidget *card)
{
    // Created without a parent, so the caller must add it to the card's own layout, as both card
    // builders do.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = wrappedLabel(title, card);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    texts->addWidget(heading);
    return texts;
}

} // namespace

ClickableCard *choiceCard(const QString &name, const QString &title, const QString &description,
                          std::function<void()> onClick, QRadioButton **radio, QWidget *parent)
{
    auto *card = _settingsCard(name, std::move(onClick), parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The mark only shows the choice; the card takes the click.
    *radio = new QRadioButton(card);
    (*radio)->setObjectName(name + QStringLiteral("Radio"));
    (*radio)->setAutoExclusive(false);
    (*radio)->setFocusPolicy(Qt::NoFocus);
    (*radio)->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(*radio, 0, Qt::AlignTop);
    QVBoxLayout *texts = _headedColumn(title, card);
    texts->addWidget(wrappedLabel(description, card, "secondary"));
    row->addLayout(texts, 1);
    return card;
}

void mark(ClickableCard *card, QRadioButton *radio, bool chosen)
{
    // A style sheet does not re-evaluate a changed dynamic property by itself, so the restyle has
    // to follow the change or the card keeps its old look.
    card->setProperty("selected", chosen);
    radio->setChecked(chosen);
    restyle(card, true);
}

ClickableCard *linkRow(const QString &name, const QString &title, const QString &subtitle, Glyph glyph,
                       std::function<void()> onClick, QWidget *parent, QLabel **subtitleLabel, QLabel **chevron)
{
    auto *card = _settingsCard(name, std::move(onClick), parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(glyphIcon(glyph, card->palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    row->addWidget(icon);
    QVBoxLayout *texts = _headedColumn(title, card);
    QLabel *sub = wrappedLabel(subtitle, card, "secondary", name + QStringLiteral("Subtitle"));
    texts->addWidget(sub);
    // Both out pointers are optional here and may be null, unlike `radio` in choiceCard(), which
    // is always written through.
    if (subtitleLabel)
        *subtitleLabel = sub;
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(card);
    arrow->setPixmap(
        glyphIcon(Glyph::chevronRight, card->palette().color(QPalette::PlaceholderText), 20).pixmap(20, 20));
    row->addWidget(arrow);
    if (chevron)
        *chevron = arrow;
    return card;
}

} // namespace profileui
