#include "features/settings/gst_rate_slabs_screen.h"

#include "core/format/typed_number.h"
#include "core/profile/business_profile.h"
#include "core/settings/settings_readers.h"
#include "data/database/app_database.h"
#include "data/database/settings_queries.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

GstRateSlabsScreen::GstRateSlabsScreen(AppDatabase &db, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("gstRateSlabsScreen"));
    if (!m_actions.askRate)
        m_actions.askRate = [](QWidget *from) {
            TextPromptDialog::Options options;
            options.title = QStringLiteral("Add GST rate");
            options.label = QStringLiteral("Rate (%)");
            options.placeholder = QStringLiteral("e.g. 12");
            options.acceptText = QStringLiteral("Add");
            return askText(from, options);
        };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *titleBar = new TitleBar(QStringLiteral("GST Rates"), this, QStringLiteral("screenTitle"));
    titleBar->addBackButton([this] {
        if (m_actions.close)
            m_actions.close();
    });
    layout->addWidget(titleBar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    auto *hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(16, 16, 16, 16);
    auto *column = new QWidget(host);
    column->setMaximumWidth(640);
    auto *body = new QVBoxLayout(column);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    hostRow->addStretch(1);
    hostRow->addWidget(column, 8);
    hostRow->addStretch(1);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);

    auto *intro = new QFrame(column);
    intro->setObjectName(QStringLiteral("ratesIntro"));
    intro->setProperty("card", true);
    intro->setProperty("selected", true);
    auto *introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(12, 10, 12, 10);
    auto *introText = new QLabel(QStringLiteral("These are the percentages offered when setting an item's GST rate. If "
                                                "the government introduces a new rate or moves an item to a different "
                                                "slab, add or remove it here — no app update needed. Removing a rate "
                                                "does not change any item already using it."),
                                 intro);
    introText->setWordWrap(true);
    introRow->addWidget(introText);
    body->addWidget(intro);
    m_listHost = new QWidget(column);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    body->addWidget(m_listHost);
    body->addStretch();

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    auto *addButton = new QPushButton(QStringLiteral("Rate"), this);
    addButton->setObjectName(QStringLiteral("addRateButton"));
    addButton->setProperty("filled", true);
    setGlyphIcon(addButton, Glyph::add, 18, QPalette::ButtonText);
    connect(addButton, &QPushButton::clicked, this, &GstRateSlabsScreen::add);
    footer->addWidget(addButton);
    layout->addLayout(footer);

    showRates(gstRateSlabsFromSettings({}));
    m_watch = watchSettings(m_db, this, [this](const SettingsMap &settings) { showRates(gstRateSlabsFromSettings(settings)); });
    addButton->setFocus();
}

GstRateSlabsScreen::~GstRateSlabsScreen()
{
    m_watch.cancel();
}

void GstRateSlabsScreen::showRates(const QList<double> &rates)
{
    m_rates = rates;
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (double rate : rates) {
        auto *card = new QFrame(m_listHost);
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
        remove->setEnabled(rates.size() > 1);
        connect(remove, &QToolButton::clicked, this, [this, rate] { this->remove(rate); });
        row->addWidget(remove);
        m_list->addWidget(card);
    }
}

void GstRateSlabsScreen::add()
{
    const auto text = m_actions.askRate(this);
    if (!text)
        return;
    const auto rate = typedtext::parseQuantity(*text).number();
    if (!rate || *rate < 0)
        return;
    QList<double> next = m_rates;
    next.append(*rate);
    store(next);
}

void GstRateSlabsScreen::remove(double rate)
{
    if (m_rates.size() <= 1)
        return;
    QList<double> next;
    for (double r : m_rates)
        if (r != rate)
            next.append(r);
    store(next);
}

void GstRateSlabsScreen::store(const QList<double> &rates)
{
    const QString text = encodeGstRateSlabs(rates);
    // The next add or remove starts from this list, not from one the watched settings have not caught up with.
    showRates(gstRateSlabsFromSettings({{QStringLiteral("gst_rate_slabs"), text}}));
    saveSetting(m_db, QStringLiteral("gst_rate_slabs"), text)
        .onFailed(this, [this](const std::exception &error) { showMessage(this, errorText(FailedAction::save, error)); });
}

void GstRateSlabsScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
