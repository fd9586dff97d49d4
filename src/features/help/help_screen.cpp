/*
 * Builds a searchable list of help cards and lays it out afresh whenever the query changes.
 * Typing, the clear button and outside callers all end in setQuery, which stores the query and
 * calls rebuild; that filters the topics, makes one card per section with a match and picks the
 * page to show. The widgets and the query live in Parts, which the constructor fills through
 * searchRow and noResults before the first rebuild reads it. Cards do not outlive a rebuild, so
 * the folding the user chose is kept apart from them, in the open map.
 */
#include "features/help/help_screen.h"
#include "features/common/screen_parts.h"

#include "core/help/help_content.h"
#include "features/common/centred_column.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/title_bar.h"

#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks the icon key up in a table built on the first call. Keys may share a glyph, as percent and
// checkroom do, and a key not in the table gets the help glyph instead of failing.
Glyph _sectionGlyph(const QString &key)
{
    static const QHash<QString, Glyph> glyphs = {
        {QStringLiteral("rocket"), Glyph::lightbulb}, {QStringLiteral("receipt"), Glyph::receipt},
        {QStringLiteral("percent"), Glyph::tag},      {QStringLiteral("business"), Glyph::business},
        {QStringLiteral("factory"), Glyph::factory},  {QStringLiteral("checkroom"), Glyph::tag},
        {QStringLiteral("insights"), Glyph::barChart}, {QStringLiteral("whatsapp"), Glyph::send},
        {QStringLiteral("inventory"), Glyph::box},    {QStringLiteral("people"), Glyph::people},
        {QStringLiteral("save"), Glyph::save},        {QStringLiteral("upload"), Glyph::fileImport},
        {QStringLiteral("bank"), Glyph::bank},        {QStringLiteral("send"), Glyph::send},
    };
    return glyphs.value(key, Glyph::help);
}

} // namespace

struct HelpScreen::Parts
{
    QString query{};
    // The open state the user chose for a section card, by its title, start-open flag and topic count.
    QHash<QString, bool> open{};
    QLineEdit *search{};
    QToolButton *clear{};
    QStackedLayout *pages{};
    QWidget *listHost{};
    QVBoxLayout *list{};
    QLabel *noResultText{};
};

HelpScreen::HelpScreen(std::function<void()> close, QWidget *parent)
    : Page(QStringLiteral("Help"), std::move(close), parent), m(new Parts{})
{
    setObjectName(QStringLiteral("helpScreen"));
    titleBar()->titleLabel()->setObjectName(QStringLiteral("screenTitle"));
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchRow(content));

    auto *pagesHost = new QWidget(content);
    m->pages = new QStackedLayout(pagesHost);
    const CentredColumn sections = centredContent(pagesHost, {720, 8, QMargins(16, 8, 16, 16)});
    m->listHost = sections.column;
    m->listHost->setObjectName(QStringLiteral("helpSections"));
    m->list = sections.body;
    // The order fixes the page numbers rebuild uses: 0 for the sections, 1 for the no-results
    // page.
    m->pages->addWidget(sections.scroll);
    m->pages->addWidget(noResults(pagesHost));
    layout->addWidget(pagesHost, 1);
    setContent(content);
    showContent();

    rebuild();
    m->search->setFocus();
}

// The search field, as wide as the sections, with its clear button.
QWidget *HelpScreen::searchRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 12, 16, 4);
    rowLayout->addStretch(1);
    m->search = new QLineEdit(row);
    m->search->setObjectName(QStringLiteral("helpSearchField"));
    m->search->setPlaceholderText(QStringLiteral("Search help — e.g. \"stock\", \"IGST\""));
    m->search->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 18),
                         QLineEdit::LeadingPosition);
    // With stretches of 1, 8 and 1 the field takes about eight tenths of the row until it reaches
    // 720; in a row of 1000 the cap holds it there rather than at 800, and the rest goes to the
    // sides.
    m->search->setMaximumWidth(720);
    rowLayout->addWidget(m->search, 8);
    m->clear = new QToolButton(row);
    m->clear->setObjectName(QStringLiteral("clearSearchButton"));
    m->clear->setToolTip(QStringLiteral("Clear"));
    m->clear->setAccessibleName(QStringLiteral("Clear"));
    m->clear->setAutoRaise(true);
    setGlyphIcon(m->clear, Glyph::close, 18);
    m->clear->hide();
    rowLayout->addWidget(m->clear);
    rowLayout->addStretch(1);
    connect(m->search, &QLineEdit::textChanged, this, &HelpScreen::setQuery);
    // Clearing goes through the field, so textChanged brings the empty query to setQuery, which
    // hides this button again.
    connect(m->clear, &QToolButton::clicked, m->search, &QLineEdit::clear);
    return row;
}

QWidget *HelpScreen::noResults(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("noResults"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 56).pixmap(56, 56));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    m->noResultText = wrappedLabel({}, empty, nullptr, QStringLiteral("noResultText"));
    m->noResultText->setProperty("role", "heading");
    m->noResultText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m->noResultText);
    auto *hint = wrappedLabel(QStringLiteral("Try a simpler word, or message us on WhatsApp."), empty);
    hint->setProperty("role", "secondary");
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch();
    return empty;
}

// Deletes the child widgets while m still exists; left to QWidget's destructor they would go after
// m, although their handlers read it. Defined in this file because unique_ptr needs the full Parts
// type to delete it.
HelpScreen::~HelpScreen()
{
    deleteChildrenFirst(this);
}

// Keeps the field and the stored query equal. Given "stock" while the field is empty, the first
// call only sets the text; the textChanged it causes calls again with equal texts, and that second
// call stores the query and rebuilds, so the list is built once.
void HelpScreen::setQuery(const QString &query)
{
    if (m->search->text() != query) {
        m->search->setText(query); // comes back here through textChanged
        return;
    }
    m->query = query;
    m->clear->setVisible(!query.isEmpty());
    rebuild();
}

void HelpScreen::rebuild()
{
    clearLayoutItems(m->list);
    // A search shows its matches unfolded; with an empty query the sections start folded.
    const bool startOpen = !m->query.isEmpty();
    int shown = 0;
    for (const HelpSection &section : helpSections()) {
        // The pointers refer into section.topics and are used only inside this pass; the toggle
        // handler below captures none of them.
        std::vector<const HelpTopic *> topics;
        for (const HelpTopic &topic : section.topics)
            if (topic.matches(m->query))
                topics.push_back(&topic);
        if (topics.empty())
            continue;
        ++shown;
        // The state is remembered per title, mode and match count: a section "Stock" with 5 topics
        // uses Stock-false-5 while browsing and Stock-true-2 for a search that matches two.
        // Folding it in that search thus leaves the browsing state alone, while another search
        // with two matches there picks the same state up.
        const QString key = section.title + QLatin1Char('-') + (startOpen ? QStringLiteral("true") : QStringLiteral("false"))
                            + QLatin1Char('-') + QString::number(topics.size());
        const bool open = m->open.value(key, startOpen);

        auto *card = new QFrame(m->listHost);
        card->setObjectName(QStringLiteral("helpSection"));
        card->setProperty("card", true);
        card->setProperty("sectionTitle", section.title);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(4, 4, 4, 4);
        auto *header = new QToolButton(card);
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setAutoRaise(true);
        header->setCheckable(true);
        header->setChecked(open);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        header->setIcon(glyphIcon(_sectionGlyph(section.iconKey), palette().color(QPalette::Highlight), 22));
        header->setIconSize(QSize(22, 22));
        const QString count = QString::number(topics.size()) + (topics.size() == 1 ? QStringLiteral(" answer")
                                                                                     : QStringLiteral(" answers"));
        // A tool button takes a single & as a shortcut mark, so "A & B" becomes "A && B" for
        // display; the sectionTitle property keeps the plain title.
        QString title = section.title;
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        header->setText(title + QLatin1Char('\n') + count);
        header->setProperty("countText", count);
        QFont bold = header->font();
        bold.setWeight(QFont::DemiBold);
        header->setFont(bold);
        column->addWidget(header);
        auto *answers = new QWidget(card);
        answers->setObjectName(QStringLiteral("sectionAnswers"));
        auto *answerColumn = new QVBoxLayout(answers);
        answerColumn->setContentsMargins(12, 0, 12, 8);
        answerColumn->setSpacing(6);
        for (const HelpTopic *topic : topics) {
            QLabel *question = wrappedLabel(topic->question, answers, nullptr, QStringLiteral("helpQuestion"));
            question->setFont(bold);
            answerColumn->addWidget(question);
            answerColumn->addWidget(wrappedLabel(topic->answer, answers, nullptr, QStringLiteral("helpAnswer")));
            answerColumn->addSpacing(6);
        }
        answers->setVisible(open);
        column->addWidget(answers);
        // Connected after setChecked above, so only later toggles are recorded and not the initial
        // state. The captured answers widget is a child of the same card as the header.
        connect(header, &QToolButton::toggled, this, [this, key, answers](bool checked) {
            m->open.insert(key, checked);
            answers->setVisible(checked);
        });
        m->list->addWidget(card);
    }
    // With no match the list stays empty, without the closing card, and the other page is shown.
    if (shown == 0) {
        m->noResultText->setText(QStringLiteral("Nothing found for \"") + m->query + QStringLiteral("\""));
        m->pages->setCurrentIndex(1);
        return;
    }
    auto *stuck = new QFrame(m->listHost);
    stuck->setObjectName(QStringLiteral("stillStuckCard"));
    stuck->setProperty("card", true);
    auto *row = new QHBoxLayout(stuck);
    row->setContentsMargins(12, 10, 12, 10);
    auto *icon = new QLabel(stuck);
    icon->setPixmap(glyphIcon(Glyph::send, palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(boldLabel(QStringLiteral("Still stuck?"), stuck));
    texts->addWidget(wrappedLabel(QStringLiteral("Message us on WhatsApp."), stuck));
    row->addLayout(texts, 1);
    m->list->addWidget(stuck);
    m->list->addStretch();
    m->pages->setCurrentIndex(0);
}

QLineEdit *HelpScreen::searchField() const { return m->search; }
