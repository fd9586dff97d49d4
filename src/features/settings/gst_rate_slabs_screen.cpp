/*
 * Shows the offered GST rates as cards and writes each change back as a whole list. Settings
 * arrive through a watch, are decoded and go to showRates, which keeps them as the current list
 * and redraws the cards. Adding and removing build a new list from that current one and hand it to
 * store, which redraws at once and then saves. Until the first read has arrived, both return
 * without doing anything.
 */
#include "features/settings/gst_rate_slabs_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/typed_number.h"
#include "core/profile/business_profile.h"
#include "core/settings/settings_readers.h"
#include "data/database/store/settings_queries.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

struct GstRateSlabsScreen::Parts
{
    // Held by reference, so the database must outlive the screen.
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle watch{};
    // The stored list has been read: until then nothing can be added or removed, since a change is written as
    // the whole list.
    bool loaded = false;
    // The list the cards show, and the one the next add or remove starts from.
    QList<double> rates{};
    CardList cards{}; // the rows, their host and the add button
};

// The base is initialised before the members, so actions.close is read before actions is moved
// into the parts.
GstRateSlabsScreen::GstRateSlabsScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : ColumnPage(QStringLiteral("GST Rates"), actions.close, {}, parent), m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("gstRateSlabsScreen"));
    // Filled in when the caller gave none, so add() can call it without a check.
    if (!m->actions.askRate)
        m->actions.askRate = [](QWidget *from) {
            TextPromptDialog::Options options;
            options.title = QStringLiteral("Add GST rate");
            options.label = QStringLiteral("Rate (%)");
            options.placeholder = QStringLiteral("e.g. 12");
            options.acceptText = QStringLiteral("Add");
            return askText(from, options);
        };
    QFrame *intro = introCard(QStringLiteral("ratesIntro"),
                              QStringLiteral("These are the percentages offered when setting an item's GST rate. If "
                                             "the government introduces a new rate or moves an item to a different "
                                             "slab, add or remove it here — no app update needed. Removing a rate "
                                             "does not change any item already using it."),
                              columnWidget());
    m->cards = addCardList(intro, QStringLiteral("Rate"), QStringLiteral("addRateButton"));
    connect(m->cards.add, &QPushButton::clicked, this, &GstRateSlabsScreen::add);

    setFocusProxy(m->cards.add);
    showLoading();
    setLoader([this] { watchRates(); });
    watchRates();
}

// Serves as both the first read and the loader. The earlier watch is cancelled first, so running
// it again leaves one watch feeding the cards.
void GstRateSlabsScreen::watchRates()
{
    m->watch.cancel();
    m->watch = watchSettings(
        m->db, this,
        [this](const SettingsMap &settings) {
            showRates(gstRateSlabsFromSettings(settings));
            // Only the first list switches the page from loading to content and moves the focus.
            // Later ones just redraw the cards, so a settings change does not pull the focus away
            // from where the user is.
            if (!m->loaded) {
                m->loaded = true;
                showContent();
                m->cards.add->setFocus();
            }
        },
        [this](std::exception_ptr error) {
            // A list already shown stays; only a first read that failed has nothing to show.
            if (!m->loaded)
                loadFailed(error);
        });
}

// The watch stops first so that it cannot call into a page being taken apart. The children go
// while the parts still exist; left to the QObject destructor, they would outlive them.
GstRateSlabsScreen::~GstRateSlabsScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

void GstRateSlabsScreen::showRates(const QList<double> &rates)
{
    m->rates = rates;
    clearLayoutItems(m->cards.rows);
    for (double rate : rates) {
        auto *card = new QFrame(m->cards.host);
        card->setObjectName(QStringLiteral("rateCard"));
        card->setProperty("card", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 6, 6, 6);
        auto *icon = new QLabel(card);
        icon->setPixmap(glyphIcon(Glyph::tag, palette().color(QPalette::Highlight), 20).pixmap(20, 20));
        row->addWidget(icon);
        auto *label = new QLabel(rateText(rate) + QStringLiteral("%"), card);
        label->setObjectName(QStringLiteral("rateText"));
        row->addWidget(label, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("removeRateButton"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAccessibleName(QStringLiteral("Remove ") + rateText(rate) + QStringLiteral("%"));
        remove->setAutoRaise(true);
        setGlyphIcon(remove, Glyph::remove, 18);
        // The last rate cannot be removed. remove() tests this again because it can also be called
        // from outside the page.
        remove->setEnabled(rates.size() > 1);
        connect(remove, &QToolButton::clicked, this, [this, rate] { this->remove(rate); });
        row->addWidget(remove);
        m->cards.rows->addWidget(card);
    }
}

// A cancelled prompt, text that gives no number and a negative number all end here without a
// message. Zero is accepted as a rate.
void GstRateSlabsScreen::add()
{
    if (!m->loaded)
        return;
    const auto text = m->actions.askRate(this);
    if (!text)
        return;
    const auto rate = typedtext::parseQuantity(*text).number();
    if (!rate || *rate < 0)
        return;
    // Copied after the prompt has closed, so a list that arrived while it was open is the one
    // added to.
    QList<double> next = m->rates;
    next.append(*rate);
    store(next);
}

void GstRateSlabsScreen::remove(double rate)
{
    if (!m->loaded || m->rates.size() <= 1)
        return;
    QList<double> next;
    // Drops each entry equal to the rate: from 5, 12 and 18, removing 12 stores 5 and 18. The
    // exact comparison of doubles works because a card passes back the very value it was drawn
    // from.
    for (double r : m->rates)
        if (r != rate)
            next.append(r);
    store(next);
}

void GstRateSlabsScreen::store(const QList<double> &rates)
{
    const QString text = encodeGstRateSlabs(rates);
    // The next add or remove starts from this list, not from one the watched settings have not caught up with.
    showRates(gstRateSlabsFromSettings({{QStringLiteral("gst_rate_slabs"), text}}));
    // Success needs no step here, as the cards already show the new list.
    onResult(
        saveSetting(m->db, QStringLiteral("gst_rate_slabs"), text), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

const QList<double> &GstRateSlabsScreen::rates() const { return m->rates; }
