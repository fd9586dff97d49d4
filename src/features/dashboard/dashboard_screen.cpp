/*
 * Lays out the home screen of one company and keeps its figures up to date. Settings, user and
 * company name changes, and a width crossing the wide limit, lead to rebuild, which replaces the
 * content widget by a new tree. What has been read stays in Parts, so new figure cards are filled
 * from there and the two chart cards are carried over. watchTotals starts the readings once per
 * day shown; their handlers store a value or an error in Parts and then redraw the cards
 * concerned. Clicks end in open, which hands a route to the navigator.
 */
#include "features/dashboard/dashboard_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries.h"
#include "data/database/reports/kpi_queries.h"
#include "features/common/daily_copy_notice.h"
#include "features/common/clickable_card.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/scrolled.h"
#include "features/common/when_done.h"
#include "features/dashboard/dashboard_entries.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_tiles.h"
#include "features/dashboard/quick_access_section.h"
#include "features/dashboard/tile_grid.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <utility>

using auth::Permission;

namespace {

// A column that scrolls down only, never sideways: the sidebar's entries and the home screen's body.
QScrollArea *scrolledDown(QWidget *content, QWidget *parent, const QString &objectName)
{
    QScrollArea *area = scrolledArea(content, parent);
    area->setObjectName(objectName);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// The profile's name once it has one, else the name the company was registered under.
QString _businessName(const SettingsMap &settings, const QString &registryName)
{
    // A profile name of blanks only counts as no name: "  " trims to an empty string and the
    // registry name is used.
    const QString profile = settings.value(QStringLiteral("business_name")).trimmed();
    return profile.isEmpty() ? registryName : profile;
}

// Fills `card` with an icon at the left in `iconColour`, a bold title and one line.
QFrame *_noticeCard(QFrame *card, const QString &objectName, Glyph glyph, const QColor &iconColour,
                    const QString &title, const QString &line)
{
    // The layout is installed on the card itself, so the card must come without one. The same card
    // is returned, which lets a caller add it to a column in one expression.
    card->setObjectName(objectName);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(glyphIcon(glyph, iconColour, 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, card);
    // As plain text, a title or line with characters such as "<" is shown as written and not read
    // as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: bold; background: transparent;"));
    texts->addWidget(titleLabel);
    auto *lineLabel = new QLabel(line, card);
    lineLabel->setTextFormat(Qt::PlainText);
    lineLabel->setWordWrap(true);
    lineLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    texts->addWidget(lineLabel);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// Holds what has to survive a rebuild: the readings, their errors, the watches and the view state.
// The widget pointers here are replaced as the new layout is built; the screen's handlers go
// through them and so reach the current cards.
struct DashboardScreen::Parts
{
    // Both are references, so the company context and the page stack must outlive the screen.
    CompanyContext &scope;
    PageStack &navigator;
    QWidget *content{};
    QScrollArea *scroll{};
    bool wide = true;
    // The quick access section is made anew at each rebuild, so its folding is kept here and given
    // to the next one.
    bool quickAccessUnfolded = false;
    // The figures are read one by one, the cheapest first, and each card shows its own reading: today's sales, the
    // dues and the cash position are watched (a saved voucher reads them again, and Cash & Bank also follows an
    // account added, edited or given an opening balance); each delivery of the dues also reads the ageing and the
    // trend again, so a saved voucher shows everywhere.
    sql::WatchHandle salesWatch{};
    sql::WatchHandle totalsWatch{};
    sql::WatchHandle cashWatch{};
    // False until the current dues watch has delivered once, be it a value or a failure. It tells
    // that first delivery from the later ones, which also reload the charts.
    bool duesRead = false;
    // Empty means not read yet and shows the spinner, while a stored 0 is a real amount and is
    // shown. An amount may stay here beside an error, and then the error is what the card shows.
    std::optional<double> todaySalesAmount{};
    std::optional<DashboardTotals> dues{};
    std::optional<double> cashBank{};
    QString salesError{}, duesError{}, cashError{};
    // These pointers turn null by themselves when a card is deleted, so a reading that arrives
    // without a card to show it is only stored.
    QPointer<FigureCard> todaySales{};
    QPointer<FigureCard> receivable{};
    QPointer<FigureCard> payable{};
    QPointer<FigureCard> cashBankCard{};
    QPointer<AgeingCard> ageing{};
    std::array<int, 3> ageingLimits{};
    QPointer<SalesTrendCard> trend{};
    // Invalid until the first watchTotals. rebuild compares it with today to decide whether the
    // watches must start, and buildCharts uses it to tell the first build from later ones.
    QDate totalsDay{};
};

// The layout must exist and the width must be judged before the first rebuild, which uses both.
// That rebuild also starts the readings, since the stored day is still invalid and so differs from
// today.
DashboardScreen::DashboardScreen(CompanyContext &scope, PageStack &navigator, QWidget *parent)
    : QWidget(parent), m(new Parts{.scope = scope, .navigator = navigator})
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made inside its place, it takes that place's width at once: built for the default width of a widget without
    // a parent, a window's home screen was built twice, narrow and then wide, in the window's first frames.
    m->wide = (parent ? parent->width() : width()) >= kWideMinWidth;
    rebuild();
    m->scope.onSettingsChanged(this, [this] { rebuild(); });
    connect(&m->scope.currentUser(), &auth::CurrentUser::changed, this, &DashboardScreen::rebuild);
    m->scope.onCompanyRenamed(this, [this] { rebuild(); });
}

DashboardScreen::~DashboardScreen()
{
    // Left to the QWidget destructor, the children would be deleted after this class's own members
    // are gone, though their handlers reach into m.
    deleteChildrenFirst(this);
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideMinWidth;
    // Only crossing the limit rebuilds; resizing within one layout leaves the widgets alone. The
    // new value is stored first because rebuild reads it to choose the layout.
    if (wide != m->wide) {
        m->wide = wide;
        rebuild();
    }
}

void DashboardScreen::open(const Route &route)
{
    m->navigator.open(route);
}

void DashboardScreen::watchTotals()
{
    // Today is the day of [midnight, next midnight): a sale dated ahead is not today's sale. The day is fixed for
    // the watches; a rebuild on a later day watches the new one.
    m->totalsDay = m->scope.clock().now().date();
    // The old watches end before new ones start, so two days are not watched side by side and the
    // handles can be reused.
    m->salesWatch.cancel();
    m->totalsWatch.cancel();
    m->cashWatch.cancel();
    // The readings go to the worker cheapest first, and each card shows its figure as it arrives: today's sales and
    // the cash position (a few index reads), the week's trend, the dues of every party, then the ageing.
    const QDateTime start = m->totalsDay.startOfDay(), end = m->totalsDay.addDays(1).startOfDay();
    // The end is the start of the next calendar day, not 24 hours added to the start, so it also
    // holds on a day of 23 or 25 hours when the clocks change.
    m->salesWatch = watchSalesTotal(
        m->scope.database(), this, start, end,
        [this](double total) {
            m->todaySalesAmount = total;
            // An error outranks an amount in _showFigure, so a good reading has to clear it or the
            // card would stay on the failure.
            m->salesError.clear();
            showSales();
        },
        [this](std::exception_ptr error) {
            m->salesError = describeFailure(error);
            showSales();
        });
    m->cashWatch = watchCashPosition(
        m->scope.database(), this,
        [this](const CashPosition &position) {
            // One card shows both: 1,500 in cash and 8,500 in the bank are stored as 10,000. They
            // come in one reading, so the sum does not mix two moments.
            m->cashBank = position.cash + position.bank;
            m->cashError.clear();
            showCash();
        },
        [this](std::exception_ptr error) {
            // A failed reading is no zero balance: the card says it could not load.
            m->cashError = describeFailure(error);
            showCash();
        });
    if (m->trend)
        m->trend->reload();
    // Reset with each new watch, because the charts are reloaded right here and its first delivery
    // must not reload them again.
    m->duesRead = false;
    m->totalsWatch = watchDashboardTotals(
        m->scope.database(), this, m->totalsDay,
        [this](const DashboardTotals &totals) {
            // Stored before showDues, which reads the amounts for both the receivable and the
            // payable card from here. The exchange below returns the old flag: false on the first
            // delivery, so nothing more is read, and true on the second, so the charts reload.
            m->dues = totals;
            m->duesError.clear();
            showDues();
            // The first reading came with the others; a later one follows a write.
            if (std::exchange(m->duesRead, true))
                readOthers();
        },
        [this](std::exception_ptr error) {
            m->duesError = describeFailure(error);
            showDues();
            // A failure counts as a delivery too. If the first reading fails and the next one
            // succeeds, that second one reloads the charts.
            if (std::exchange(m->duesRead, true))
                readOthers();
        });
    if (m->ageing)
        m->ageing->reload();
}

// Runs only from the dues handlers, which makes the dues watch the trigger for the charts. Sales
// and cash are left out as they have watches of their own.
void DashboardScreen::readOthers()
{
    if (m->trend)
        m->trend->reload();
    if (m->ageing)
        m->ageing->reload();
}

// Replaces the whole content in a fixed order: save the scroll position, rescue the chart cards,
// detach the old content, build the new one, restore the position and last check the day.
void DashboardScreen::rebuild()
{
    // Read before buildBody points m->scroll at the new area. On the first build there is no area
    // yet and the position is 0.
    const int scrolled = m->scroll ? m->scroll->verticalScrollBar()->value() : 0;
    // Deleting the old content deletes its children, so the chart cards are first given to the
    // screen. setParent also hides them, which is why buildCharts shows them again.
    if (m->content) {
        // The chart cards move to the new layout.
        for (QWidget *kept : {static_cast<QWidget *>(m->trend.data()), static_cast<QWidget *>(m->ageing.data())})
            if (kept)
                kept->setParent(this);
        layout()->removeWidget(m->content);
        m->content->hide();
        // Out of the tree at once, deleted once any handler of it has returned.
        m->content->setParent(nullptr);
        m->content->deleteLater();
    }
    const QString businessName = _businessName(m->scope.settings(), m->scope.company().name);
    // Set before the builders run, since the side bar, the top bar and the scroll area take
    // m->content as their parent.
    m->content = new QWidget(this);
    m->content->setObjectName(m->wide ? QStringLiteral("wideLayout") : QStringLiteral("narrowLayout"));
    if (m->wide) {
        auto *row = new QHBoxLayout(m->content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(buildSidebar(businessName));
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(buildTopBar(false, businessName));
        column->addWidget(buildBody(true, businessName), 1);
        row->addLayout(column, 1);
    } else {
        auto *column = new QVBoxLayout(m->content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(buildTopBar(true, businessName));
        column->addWidget(buildBody(false, businessName), 1);
    }
    layout()->addWidget(m->content);
    m->content->show();
    // Must follow the builders, as m->scroll is now the new area. The bar limits the value to its
    // range: an old position of 600 with a maximum of 400 becomes 400.
    m->scroll->verticalScrollBar()->setValue(scrolled);
    // True on the first build and on the first rebuild of a later day. On the same day the running
    // watches go on and the new cards already show what was stored, so a resize does not read the
    // figures again.
    if (m->totalsDay != m->scope.clock().now().date())
        watchTotals();
}

// Name on top, the role's entries in a scroll area, then a divider and Help. These last two stand
// outside the scroll area, so Help stays in sight when the entries need scrolling.
QWidget *DashboardScreen::buildSidebar(const QString &businessName)
{
    auto *bar = new QFrame(m->content);
    bar->setObjectName(QStringLiteral("sidebar"));
    bar->setFixedWidth(220);
    bar->setProperty("navigation", true);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(8, 16, 8, 8);
    column->setSpacing(0);
    auto *name = new QLabel(bar);
    name->setObjectName(QStringLiteral("sidebarBusinessName"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    name->setFont(bold);
    name->setText(QFontMetrics(bold).elidedText(businessName, Qt::ElideRight, 220 - 32));
    name->setTextFormat(Qt::PlainText);
    // The label may hold a name cut short with an ellipsis, so the tooltip carries the full one.
    name->setToolTip(businessName);
    name->setContentsMargins(16, 0, 16, 12);
    column->addWidget(name);

    auto *entries = new QWidget;
    auto *list = new QVBoxLayout(entries);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Serves both the scrolled entries and the Help button below them, hence the owner and the
    // layout as arguments.
    const auto addEntry = [&](QWidget *owner, QVBoxLayout *into, const QString &key, const QString &label, Glyph glyph,
                              bool selected, std::function<void()> action) {
        auto *button = new QPushButton(label, owner);
        button->setObjectName(QStringLiteral("sidebar_") + key);
        button->setProperty("selected", selected);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(glyphIcon(glyph, currentColorScheme().onNavigation, 18));
        into->addWidget(button);
        // An entry without a route comes with an empty function, and calling that would throw; the
        // check makes a click on it do nothing.
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
    };
    // The entries depend on the user's role. They follow a change of user because that change
    // rebuilds the screen.
    for (const SidebarItem &item : sidebarItems(m->scope.currentUser().role())) {
        std::function<void()> action;
        if (item.route)
            action = [this, route = *item.route] { open(route); };
        addEntry(entries, list, item.key, item.label, item.icon, item.selected, std::move(action));
    }
    list->addStretch();
    QScrollArea *scroll = scrolledDown(entries, bar, QStringLiteral("sidebarScroll"));
    // Three layers would cover the side bar's own colour: the area, its viewport and the widget
    // inside. The selectors make each of them transparent.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(scroll, 1);
    auto *divider = new QFrame(bar);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    addEntry(bar, column, QStringLiteral("help"), QStringLiteral("Help"), Glyph::help, false,
             [this] { open(route::Help{}); });
    return bar;
}

// The narrow bar has a menu, the company name and a search button; the wide one has the search
// field, as the side bar and the heading bear the rest. Both end with the profile button, for
// those who may manage settings, and the account button.
QWidget *DashboardScreen::buildTopBar(bool narrow, const QString &businessName)
{
    auto *bar = new QWidget(m->content);
    bar->setObjectName(narrow ? QStringLiteral("appBar") : QStringLiteral("topBar"));
    bar->setProperty("titleBar", true);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(narrow ? 16 : 24, 10, 16, 10);
    row->setSpacing(8);
    // An icon button of the bar that opens a page.
    const auto addOpener = [this, bar, row](const QString &name, const QString &tip, Glyph glyph, const Route &to) {
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        setGlyphIcon(button, glyph, 20, QPalette::WindowText);
        row->addWidget(button);
        // The route is copied into the handler: `to` refers to a temporary of the call, which is
        // gone long before a click.
        connect(button, &QToolButton::clicked, this, [this, to] { open(to); });
    };
    if (narrow) {
        // The side bar's entries stay one click away in a menu.
        auto *menuButton = new QToolButton(bar);
        menuButton->setObjectName(QStringLiteral("navigationMenuButton"));
        menuButton->setToolTip(QStringLiteral("Menu"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        setGlyphIcon(menuButton, Glyph::menu, 22, QPalette::WindowText);
        auto *menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("navigationMenu"));
        // Needs a list of its own because Help is appended to it; in the wide layout Help is added
        // apart from the role's entries.
        std::vector<SidebarItem> items = sidebarItems(m->scope.currentUser().role());
        items.push_back(
            {QStringLiteral("help"), QStringLiteral("Help"), Glyph::help, route::Help{}, false});
        for (const SidebarItem &item : items) {
            QAction *action =
                menu->addAction(glyphIcon(item.icon, palette().color(QPalette::Text), 18), escapeAmpersands(item.label));
            action->setObjectName(QStringLiteral("navigation_") + item.key);
            if (!item.route) {
                // Without a route there is nothing to connect. The selected entry, the page
                // already shown, is greyed.
                action->setEnabled(!item.selected);
                continue;
            }
            connect(action, &QAction::triggered, this,
                    [this, route = *item.route] { open(route); });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
        auto *title = new QLabel(businessName, bar);
        title->setTextFormat(Qt::PlainText);
        title->setObjectName(QStringLiteral("appBarTitle"));
        title->setProperty("role", "title");
        // With its size hint ignored, a long company name is cut off at the edge of the label
        // instead of widening the bar and with it the window's minimum width.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        addOpener(QStringLiteral("searchButton"), QStringLiteral("Search"), Glyph::search, route::Search{});
    } else {
        // Looks like a field but cannot be typed into: a click opens the search screen.
        auto *search = new QPushButton(QStringLiteral("Search parties, items…"), bar);
        search->setObjectName(QStringLiteral("searchField"));
        search->setMaximumWidth(420);
        search->setMinimumWidth(240);
        search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        search->setCursor(Qt::IBeamCursor);
        search->setStyleSheet(QStringLiteral("QPushButton#searchField { text-align: left; border-radius: 8px;"
                                             " color: palette(placeholder-text); padding: 6px 12px; }"));
        setGlyphIcon(search, Glyph::search, 18, QPalette::PlaceholderText);
        // The field and the stretch after it share the spare width, and the field stops growing at
        // 420 pixels; the rest keeps the buttons at the right edge.
        row->addWidget(search, 1);
        row->addStretch(1);
        connect(search, &QPushButton::clicked, this, [this] { open(route::Search{}); });
    }
    if (m->scope.currentUser().can(Permission::manageSettings))
        addOpener(QStringLiteral("businessProfileButton"), QStringLiteral("Business profile"), Glyph::settings,
                  route::BusinessProfile{});
    row->addWidget(buildAccountButton(bar));
    return bar;
}

// There may be no signed-in user: the button then reads "?" with the tooltip "Account", and the
// name and username in the menu's header stay empty.
QWidget *DashboardScreen::buildAccountButton(QWidget *parent)
{
    const auto &user = m->scope.currentUser().user();
    const auth::UserRole role = m->scope.currentUser().role();
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("accountButton"));
    const QString name = user ? user->displayName : QString();
    const QString letter = initial(name);
    button->setText(letter.isEmpty() ? QStringLiteral("?") : letter);
    button->setToolTip(user ? user->displayName : QStringLiteral("Account"));
    button->setFixedSize(34, 34);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton#accountButton { border-radius: 17px; background: "
                                         "palette(highlight); color: palette(highlighted-text);"
                                         " font-weight: bold; padding: 0; }"
                                         "QToolButton#accountButton::menu-indicator { image: none; width: 0; }"));

    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("accountMenu"));
    auto *header = new QWidgetAction(menu);
    auto *headerLabel = new QLabel(menu);
    headerLabel->setObjectName(QStringLiteral("accountMenuHeader"));
    headerLabel->setTextFormat(Qt::PlainText);
    // The display name stands on the first line, the username and the role on the second.
    headerLabel->setText(name + QLatin1Char('\n') + (user ? user->username : QString()) + QStringLiteral(" · ") +
                         auth::roleLabel(role));
    headerLabel->setContentsMargins(12, 8, 24, 8);
    header->setDefaultWidget(headerLabel);
    // Disabled, the header is a caption that cannot be chosen like an entry.
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    for (const AccountMenuEntry &entry : accountMenuEntries(role)) {
        // The subtitle stands in the menu's right-hand column.
        QString text = entry.label;
        // A single ampersand in a menu text marks the shortcut letter and is not drawn. Doubled it
        // shows as one: "A & B" is passed on as "A && B".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (!entry.subtitle.isEmpty())
            text += QLatin1Char('\t') + entry.subtitle;
        QAction *action = menu->addAction(text);
        action->setObjectName(QStringLiteral("menu_") + entry.key);
        action->setData(entry.key);
        // The key is copied, so the handler does not depend on the loop's entry. chooseMenuEntry
        // turns it into a page or an action.
        connect(action, &QAction::triggered, this, [this, key = entry.key] { chooseMenuEntry(key); });
        // Drawn as the menu opens, so the icons take the colours of the theme in force at that moment.
        connect(menu, &QMenu::aboutToShow, action, [menu, action, glyph = entry.icon] {
            action->setIcon(glyphIcon(glyph, menu->palette().color(QPalette::Text), 18));
        });
    }
    button->setMenu(menu);
    return button;
}

// Stacks the page from top to bottom and wraps it in the scroll area. It also sets m->scroll,
// which rebuild relies on right afterwards.
QWidget *DashboardScreen::buildBody(bool wide, const QString &businessName)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dashboardBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    const SettingsMap &settings = m->scope.settings();
    const auto &current = m->scope.currentUser();

    // In the narrow layout the top bar already shows the company name, so the heading is left out.
    if (wide) {
        auto *heading = new QHBoxLayout;
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *name = new QLabel(businessName, body);
        name->setTextFormat(Qt::PlainText);
        name->setObjectName(QStringLiteral("businessNameHeading"));
        name->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold;"));
        auto *line = new QLabel(QStringLiteral("Here's what's happening with your business today."), body);
        line->setProperty("role", "secondary");
        titles->addWidget(name);
        titles->addWidget(line);
        heading->addLayout(titles, 1);
        auto *today = new QLabel(dmy(m->scope.clock().now()), body);
        today->setObjectName(QStringLiteral("todayLabel"));
        today->setProperty("role", "secondary");
        heading->addWidget(today, 0, Qt::AlignTop | Qt::AlignRight);
        column->addLayout(heading);
    }

    // Stays empty for a user who may not manage settings, so the notice is given no way to the
    // backup page.
    std::function<void()> openBackups;
    if (current.can(Permission::manageSettings))
        openBackups = [this] { open(route::Backup{}); };
    column->addWidget(new DailyCopyNotice(m->scope.dailyCopy(), openBackups, body));

    column->addWidget(
        new FirstTimeTip(m->scope.database(), QStringLiteral("dashboard"),
                         QStringLiteral("Click your initial in the top-right for staff logins, backup and help."),
                         Glyph::lightbulb, body));

    column->addWidget(buildFigures(body));
    column->addWidget(buildCharts(wide, body));

    // Either the tiles for new entries or the read-only card is built, so a user without this
    // permission gets an explanation where the tiles would be.
    if (current.can(Permission::createVoucher)) {
        auto *grid = new TileGrid(4, 1.6, 8, body);
        grid->setObjectName(QStringLiteral("actionTiles"));
        for (const ActionTile &tile : actionTiles()) {
            auto *button = new TileButton(QStringLiteral("tile_") + tile.key, tile.label, tile.icon,
                                          tile.highlighted ? TileButton::Look::filled : TileButton::Look::framed, grid);
            connect(button, &TileButton::clicked, this,
                    [this, route = tile.route] { open(route); });
            grid->addTile(button);
        }
        column->addWidget(grid);
    } else {
        auto *card = new QFrame(body);
        card->setProperty("card", true);
        column->addWidget(_noticeCard(card, QStringLiteral("readOnlyCard"), Glyph::eye,
                                      card->palette().color(QPalette::WindowText), QStringLiteral("Read-only access"),
                                      QStringLiteral("Your account can view the books but not create entries.")));
    }

    // The section starts folded or unfolded as the last one was left, and the handler below
    // records each change for the next rebuild.
    auto *quick = new QuickAccessSection(
        visibleTiles(current.role()), settings, m->scope.database(),
        [this](const QuickAccessTile &tile) { open(tile.route); }, m->quickAccessUnfolded, body);
    connect(quick, &QuickAccessSection::unfoldedChanged, this,
            [this](bool unfolded) { m->quickAccessUnfolded = unfolded; });
    column->addWidget(quick);

    // A GSTIN of blanks counts as set; only a missing or empty one asks for the profile.
    if (current.can(Permission::manageSettings) && settings.value(QStringLiteral("gstin")).isEmpty()) {
        // When a settings change brings in a GSTIN, the rebuild it causes leaves this card out.
        auto *card = new ClickableCard([this] { open(route::BusinessProfile{}); }, body);
        card->setProperty("banner", true);
        _noticeCard(card, QStringLiteral("profileCard"), Glyph::info, currentColorScheme().onBanner,
                    QStringLiteral("Set up your business profile"),
                    QStringLiteral("Add your business name, GSTIN and state so invoices calculate CGST/SGST vs IGST "
                                   "correctly."));
        column->addWidget(card);
    }
    // Takes the spare height on a tall window, so the sections stay together at the top.
    column->addStretch();
    m->scroll = scrolledDown(body, m->content, QStringLiteral("dashboardScroll"));
    return m->scroll;
}

// Makes new cards at each rebuild. The watches need no restart for them, because their handlers
// look the cards up in Parts at the time of a delivery.
QWidget *DashboardScreen::buildFigures(QWidget *parent)
{
    auto *figures = new QWidget(parent);
    figures->setObjectName(QStringLiteral("figureRow"));
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const ColorScheme &scheme = currentColorScheme();
    const auto card = [&](const QString &name, const QString &label, Glyph glyph, const QColor &accent,
                          const std::optional<Route> &target) {
        // Without a target the function stays empty and the card gets no page to open, as with
        // today's sales; the other three cards lead to their pages.
        std::function<void()> action;
        if (target)
            action = [this, route = *target] { open(route); };
        auto *figure = new FigureCard(name, label, glyph, accent, std::move(action), figures);
        row->addWidget(figure, 1);
        return figure;
    };
    m->todaySales = card(QStringLiteral("salesTodayCard"), QStringLiteral("Sales Today"), Glyph::receipt,
                         scheme.primary, std::nullopt);
    m->receivable = card(QStringLiteral("receivableCard"), QStringLiteral("Receivable"), Glyph::moneyIn, scheme.success,
                         route::Reminders{});
    m->payable = card(QStringLiteral("payableCard"), QStringLiteral("Payable"), Glyph::moneyOut, scheme.error,
                      route::Payables{});
    m->cashBankCard = card(QStringLiteral("cashBankCard"), QStringLiteral("Cash & Bank"), Glyph::bank,
                           QColor(0x00, 0x79, 0x6B), route::Bank{});
    // A new card starts with its spinner. This call puts the stored amounts or errors on it at
    // once, without waiting for another reading.
    showTotals();
    return figures;
}

QWidget *DashboardScreen::buildCharts(bool wide, QWidget *parent)
{
    auto *charts = new QWidget(parent);
    charts->setObjectName(QStringLiteral("chartRow"));
    // The two layout classes have no common pointer type for the conditional, so one side is cast
    // to the base class and the other converts to it.
    QBoxLayout *layout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(charts)) : new QVBoxLayout(charts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The two chart cards outlive a rebuilt layout with what they read (and any reading under way): a new width
    // reads nothing again. New ageing limits make a new ageing card, which reads the ageing by them.
    const std::array<int, 3> limits = ageingBucketDaysFromSettings(m->scope.settings());
    // Limits changed from, say, 30, 60, 90 to 15, 30, 60 sort the same sales into other buckets,
    // so the old card's reading no longer fits.
    if (m->ageing && m->ageingLimits != limits) {
        m->ageing->deleteLater();
        // The deletion comes later and the pointer would keep the old card until then. It is
        // cleared by hand so that the check below makes the new card in this same pass.
        m->ageing = nullptr;
    }
    if (!m->trend) {
        // A choice in the trend card hands back a time range, and the day book opens on the sales
        // within it.
        m->trend = new SalesTrendCard(
            m->scope.database(), m->scope.clock(),
            [this](const QDateTime &from, const QDateTime &to) {
                open(route::Daybook{QStringLiteral("sale"), DateRange{from, to}});
            },
            charts);
        // On the first build the day is still invalid and watchTotals, run at the end of rebuild,
        // does the loading. Without this check the card would be loaded twice.
        if (m->totalsDay.isValid())
            m->trend->reload();
    }
    if (!m->ageing) {
        m->ageing = new AgeingCard(m->scope.database(), m->scope.clock(), limits, charts);
        // Kept with the card they were used for, as the next rebuild compares the settings with
        // them.
        m->ageingLimits = limits;
        if (m->totalsDay.isValid())
            m->ageing->reload();
    }
    // Adding a card to the layout also moves it from the screen into the new row. The shares are 3
    // to 2: of 1,000 pixels the trend gets about 600 and the ageing 400, as far as their minimum
    // sizes allow.
    layout->addWidget(m->trend, 3);
    layout->addWidget(m->ageing, 2);
    // Cards kept from the old layout were hidden when they changed parent and would otherwise stay
    // so.
    m->trend->show();
    m->ageing->show();
    return charts;
}

namespace {

// The order of the tests decides: an error first, then an amount, else the spinner. With 500
// stored and a later reading failed, the card shows the failure; an amount of 0 still counts as
// read, since the test asks only whether there is a value.
void _showFigure(FigureCard *card, const std::optional<double> &amount, const QString &error)
{
    if (!card)
        return;
    if (!error.isEmpty())
        card->showFailure(error);
    else if (amount)
        card->showAmount(*amount);
    else
        card->showLoading();
}

} // namespace

void DashboardScreen::showSales()
{
    _showFigure(m->todaySales, m->todaySalesAmount, m->salesError);
}

void DashboardScreen::showDues()
{
    // Both amounts come from one reading, so the two cards wait, fail and recover together.
    _showFigure(m->receivable, m->dues ? std::optional<double>(m->dues->receivable) : std::nullopt, m->duesError);
    _showFigure(m->payable, m->dues ? std::optional<double>(m->dues->payable) : std::nullopt, m->duesError);
}

void DashboardScreen::showCash()
{
    _showFigure(m->cashBankCard, m->cashBank, m->cashError);
}

void DashboardScreen::showTotals()
{
    showSales();
    showDues();
    showCash();
}

// Handles the keys of the account menu. Those that only open a page are looked up in a table made
// on the first call; the others are actions tested one by one, and an unknown key does nothing.
void DashboardScreen::chooseMenuEntry(const QString &key)
{
    static const QHash<QString, Route> pages{
        {QStringLiteral("users"), route::Users{}},
        {QStringLiteral("backup"), route::Backup{}},
        {QStringLiteral("printer"), route::ReceiptPrinter{}},
        {QStringLiteral("help"), route::Help{}},
        {QStringLiteral("password"), route::ChangePassword{}},
    };
    if (const auto page = pages.constFind(key); page != pages.constEnd())
        open(*page);
    else if (key == QStringLiteral("companies"))
        _openCompanies();
    else if (key == QStringLiteral("new_window"))
        openNewWindow();
    else if (key == QStringLiteral("signout"))
        m->scope.auth().signOut();
}

// The list is read anew at each opening and travels inside the route. If reading fails, a message
// tells the reason and the home screen stays where it is.
void DashboardScreen::_openCompanies()
{
    QList<CompanyInfo> companies;
    try {
        companies = m->scope.companies().listCompanies();
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::readCompanies, error));
        return;
    }
    // Stands outside the try block, so an exception from opening the page is not reported as a
    // failure to read the companies.
    open(route::Companies{.companies = companies});
}

void DashboardScreen::openNewWindow()
{
    // The new window is asked for with this company's id. The message below appears only when the
    // launch reports success.
    if (!launchNewWindow(m->scope.launcher(), m->scope.company().id))
        return;
    showMessage(this, QStringLiteral("Opening a new window…"), MessageBar::kDefaultMs);
}

bool DashboardScreen::isWide() const { return m->wide; }
