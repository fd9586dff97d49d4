/*
 * Lists the parties with money due, either suppliers to pay or customers to collect from, with a
 * search and a total. A watch delivers the rows into Parts::all; refresh() filters them into
 * Parts::shown, builds the row views and picks one of three stacked panels. Typing in the search
 * and a settings change go through the same refresh(). Choosing a row opens the party on the
 * paying side and a reminder sheet on the collecting side. Row numbers refer to Parts::shown, so
 * that vector and the model must be set together.
 */
#include "features/parties/party_dues_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/share/whatsapp.h"
#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/parties/party_rows.h"
#include "features/common/send_sheet.h"
#include "services/share/party_messages.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The wording that differs between the two kinds, held as UTF-8 literals and converted with
// QString::fromUtf8 where it is used.
struct Texts
{
    const char *title, *emptyHeading, *emptyLine, *noMatch, *cardTitle, *one, *many;
};

// Returns a reference to a function-local static, so it stays valid for callers and can be used in
// the constructor's base initializer, before m exists.
const Texts &_texts(PartyDuesScreen::Kind kind)
{
    static const Texts pay{"Money to Pay",
                           "Nobody is owed anything",
                           "Every supplier account is settled.",
                           "No supplier matches ",
                           "Total to pay",
                           "supplier",
                           "suppliers"};
    // The noMatch text ends in a space because refresh() puts the quoted search right after it.
    static const Texts collect{"Money to Collect",
                               "Nobody owes you anything",
                               "Every account is settled.",
                               "No customer matches ",
                               "Total to collect",
                               "customer",
                               "customers"};
    return kind == PartyDuesScreen::Kind::payables ? pay : collect;
}

QLabel *_label(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text stops QLabel from detecting markup in its text and rendering it as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// State shared by the page's methods. The first five fields are set by designated initializers in
// the constructor, which have to follow this order.
struct PartyDuesScreen::Parts
{
    Kind kind;
    AppDatabase &db;
    UrlLauncher &launcher;
    ShareSheet &share;
    Actions actions;
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    sql::WatchHandle watch{};
    // The rows as last delivered, before the search is applied. They are kept so that a new search
    // needs no new read.
    std::vector<PartyBalanceRow> all{};
    // The rows that pass the search, in list order; activateRow indexes this and not all.
    std::vector<PartyBalanceRow> shown{};
    // The search as it is compared: trimmed and in lower case.
    QString needle{};
    // Set by the first answer of the watch, whether rows or a failure.
    bool loaded = false;
    QLineEdit *search{};
    QAction *clear{};
    QStackedWidget *body{};
    QLabel *noMatch{};
    QLabel *count{};
    QLabel *total{};
    QListView *list{};
    PartyRowsModel *model{};
};

// The base class takes its title and close action before actions is moved into Parts, so the order
// of the initializers matters. The body builds the search row and the three panels, and starts
// watching last.
PartyDuesScreen::PartyDuesScreen(Kind kind, CompanyContext &context, UrlLauncher &launcher, ShareSheet &share,
                                 Actions actions, QWidget *parent)
    : Page(QString::fromUtf8(_texts(kind).title), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{
          .kind = kind, .db = context.database(), .launcher = launcher, .share = share, .actions = std::move(actions)})
{
    const Texts &t = _texts(kind);
    const bool pay = kind == Kind::payables;
    setObjectName(pay ? QStringLiteral("payablesScreen") : QStringLiteral("remindersScreen"));
    const ColorScheme &scheme = currentColorScheme();
    const QColor accent = pay ? scheme.error : scheme.success;

    const SearchRow search = listSearchRow(QStringLiteral("Search name or phone"), this);
    addHeader(search.row);
    m->search = search.search;
    m->clear = m->search->addAction(glyphIcon(Glyph::close, palette().color(QPalette::PlaceholderText), 18),
                                    QLineEdit::TrailingPosition);
    m->clear->setObjectName(QStringLiteral("clearSearch"));
    m->clear->setToolTip(QStringLiteral("Clear"));
    // Hidden while the field is empty; searchEdited shows it again.
    m->clear->setVisible(false);
    connect(m->clear, &QAction::triggered, m->search, &QLineEdit::clear);
    connect(m->search, &QLineEdit::textChanged, this, &PartyDuesScreen::searchEdited);

    // refresh() selects these panels by number, so they must be added in the order 0, 1, 2 given
    // below.
    m->body = new QStackedWidget(this);
    // 0: nobody in the list at all.
    auto *empty = new QWidget(m->body);
    empty->setObjectName(QStringLiteral("emptyPanel"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(makeGlyphLabel(Glyph::checkCircle, scheme.success, 56, empty), 0, Qt::AlignCenter);
    auto *heading = _label(QStringLiteral("emptyHeading"), QString::fromUtf8(t.emptyHeading), empty);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(18);
    heading->setFont(headingFont);
    emptyColumn->addWidget(heading, 0, Qt::AlignCenter);
    auto *line = _label(QStringLiteral("emptyLine"), QString::fromUtf8(t.emptyLine), empty);
    line->setProperty("role", "secondary");
    emptyColumn->addWidget(line, 0, Qt::AlignCenter);
    emptyColumn->addStretch();
    m->body->addWidget(empty);
    // 1: the search leaves nobody.
    m->noMatch = listNote(QStringLiteral("noMatchText"), QString(), m->body);
    m->body->addWidget(m->noMatch);
    // 2: the card and the rows.
    auto *page = new QWidget(m->body);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("totalCard"));
    // The card background is the kind's accent colour at 14 percent opacity, red or green
    // depending on the scheme's error and success colours.
    QColor tint = accent;
    tint.setAlphaF(0.14f);
    // Without this the frame would not paint the Window colour set on its palette below.
    card->setAutoFillBackground(true);
    QPalette cardPalette = card->palette();
    cardPalette.setColor(QPalette::Window, tint);
    card->setPalette(cardPalette);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    auto *cardTexts = new QVBoxLayout;
    auto *cardTitle = _label(QStringLiteral("cardTitle"), QString::fromUtf8(t.cardTitle), card);
    QFont strong = cardTitle->font();
    strong.setWeight(QFont::DemiBold);
    cardTitle->setFont(strong);
    m->count = _label(QStringLiteral("cardCount"), QString(), card);
    m->count->setProperty("role", "secondary");
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(m->count);
    cardRow->addLayout(cardTexts, 1);
    m->total = _label(QStringLiteral("cardTotal"), QString(), card);
    QFont big = m->total->font();
    big.setPointSizeF(18);
    big.setBold(true);
    m->total->setFont(big);
    cardRow->addWidget(m->total);
    auto *cardMargin = new QVBoxLayout;
    cardMargin->setContentsMargins(16, 4, 16, 8);
    cardMargin->addWidget(card);
    pageColumn->addLayout(cardMargin);
    m->model = new PartyRowsModel(this);
    m->list = makePartyRowsView(m->model, QStringLiteral("duesList"), page);
    pageColumn->addWidget(m->list, 1);
    m->body->addWidget(page);
    setContent(m->body);

    connect(m->list, &QListView::activated, this, [this](const QModelIndex &i) { activateRow(i.row()); });
    connect(m->list, &QListView::clicked, this, [this](const QModelIndex &i) { activateRow(i.row()); });

    setLoader([this] { watch(); });
    // Comes after the widgets are built, because the callbacks write to the labels, the model and
    // the stack.
    watch();
    m->search->setFocus();
}

// Called by the constructor and again through the loader after a failed read.
void PartyDuesScreen::watch()
{
    // Both old watches are cancelled before new ones start, so a second run does not leave two
    // sets of callbacks feeding the same page.
    m->settingsWatch.cancel();
    m->watch.cancel();
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        // The settings decide whether a customer's phone counts as reachable, so rows already on
        // screen are rebuilt. Before the first rows, refresh() would show the "nobody" panel too
        // early.
        if (m->loaded)
            refresh();
    });
    const auto onRows = [this](const std::vector<PartyBalanceRow> &rows) {
        m->all = rows;
        m->loaded = true;
        // Brings the page back from the error of an earlier failed read.
        showContent();
        refresh();
        emit shown();
    };
    const auto failed = [this](std::exception_ptr error) {
        loadFailed(error);
        // A failure also ends the wait: loaded becomes true and shown() is emitted, so isLoaded()
        // means that an answer came, not that rows were read.
        m->loaded = true;
        emit shown();
    };
    m->watch = m->kind == Kind::payables ? watchPayables(m->db, this, onRows, failed)
                                         : watchReceivables(m->db, this, onRows, failed);
}

PartyDuesScreen::~PartyDuesScreen()
{
    deleteChildrenFirst(this);
}

// Reacts to each edit of the field but rebuilds the list just when the normalised search has
// changed.
void PartyDuesScreen::searchEdited(const QString &text)
{
    const QString needle = text.trimmed().toLower();
    m->clear->setVisible(!needle.isEmpty());
    // Going from "Ra" to "ra " gives the needle "ra" both times, so the list is left alone.
    if (needle == m->needle)
        return;
    m->needle = needle;
    // A search typed before the first rows is kept in m->needle and applied when they arrive.
    if (m->loaded)
        refresh();
}

// Rebuilds the page from all, needle and settings, and ends on one of three panels: nobody at all,
// no match, or the card with its rows. The first two also empty the model, so no old rows stay
// behind them.
void PartyDuesScreen::refresh()
{
    const Texts &t = _texts(m->kind);
    const bool pay = m->kind == Kind::payables;
    // Tested before the search, so an empty list shows the "nobody" panel even while text is in
    // the field.
    if (m->all.empty()) {
        m->shown.clear();
        m->model->setRows({});
        m->body->setCurrentIndex(0);
        return;
    }
    m->shown.clear();
    for (const PartyBalanceRow &r : m->all) {
        // Name and phone are joined and searched as one string. For the name "Asha" and a phone
        // starting 98 that is "asha 98...", so "sha" and "98" both match, while the space keeps
        // "a98" from matching across the join. A missing phone counts as empty text.
        if (!m->needle.isEmpty() &&
            !(r.name + QLatin1Char(' ') + r.phone.value_or(QString())).toLower().contains(m->needle))
            continue;
        m->shown.push_back(r);
    }
    if (m->shown.empty()) {
        // Quotes the search as typed, trimmed but not put in lower case like the needle.
        m->noMatch->setText(QString::fromUtf8(t.noMatch) + QLatin1Char('"') + m->search->text().trimmed() +
                            QLatin1Char('"'));
        m->model->setRows({});
        m->body->setCurrentIndex(1);
        return;
    }
    // Sums the filtered rows, so the card follows the search. With customers owing 500 and 250 and
    // a search that leaves the second, it reads "1 customer" and inr(250).
    double sum = 0;
    std::vector<PartyRowView> views;
    views.reserve(m->shown.size());
    for (const PartyBalanceRow &r : m->shown) {
        sum += r.balance;
        PartyRowView v;
        v.id = r.id;
        v.name = r.name;
        v.amount = inr(r.balance);
        v.tone = pay ? PartyRowView::Tone::bad : PartyRowView::Tone::good;
        if (pay) {
            v.subtitle = r.phone ? *r.phone : QStringLiteral("No phone number saved");
            v.subtitleMuted = true;
        } else {
            // The phone is dereferenced on the next line when this is true, so canReach must
            // return true only for a phone that holds a value.
            const bool reachable = canReach(m->settings, r.phone);
            v.subtitle = reachable ? *r.phone : QStringLiteral("No phone number saved \u2014 click to send anyway");
            // A reachable customer's number is shown at normal strength; the hint about a missing
            // number is muted.
            v.subtitleMuted = !reachable;
            v.note = QStringLiteral("Remind");
        }
        views.push_back(std::move(v));
    }
    const int n = int(m->shown.size());
    m->count->setText(QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? t.one : t.many));
    m->total->setText(inr(sum));
    m->model->setRows(std::move(views));
    m->body->setCurrentIndex(2);
}

// Reads the label itself. The empty and no-match panels do not touch it, so the text is that of
// the last refresh that showed rows. The same holds for cardTotal.
QString PartyDuesScreen::cardCount() const
{
    return m->count->text();
}

QString PartyDuesScreen::cardTotal() const
{
    return m->total->text();
}

void PartyDuesScreen::activateRow(int row)
{
    // The row may come from a view index or straight from a caller, so both ends of the range are
    // checked.
    if (row < 0 || row >= int(m->shown.size()))
        return;
    // A copy, so the row stays usable even if a refresh rebuilds m->shown in the meantime.
    const PartyBalanceRow r = m->shown[size_t(row)];
    if (m->kind == Kind::payables) {
        // A balance row is not a full Party, which openParty needs, so the record is read by id
        // first.
        onResult(
            partyById(m->db, r.id), this,
            [this](const std::optional<Party> &party) {
                if (!party) {
                    // Deleted in another window since the list was read.
                    showMessage(this, QStringLiteral("This party no longer exists"));
                    return;
                }
                if (m->actions.openParty)
                    m->actions.openParty(*party);
            },
            [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
        return;
    }
    // On the collecting side the sheet opens even for a customer without a usable phone, as the
    // row's "click to send anyway" says. The phone and calling code are captured by value, so the
    // sheet does not depend on later changes to the list or settings.
    const QString code = shareCallingCode(m->settings);
    SendSheet *sheet =
        showSendSheet(this, {QStringLiteral("Remind ") + r.name, r.phone, reminderText(m->db, m->settings, r.id),
                             [sender = WhatsAppSender(m->launcher, m->share), phone = r.phone,
                              code](const QString &text) { return sender.sendText(text, phone, code); }});
    emit sheetOpened(sheet);
}

PartyDuesScreen::Kind PartyDuesScreen::kind() const { return m->kind; }
QLineEdit *PartyDuesScreen::searchField() const { return m->search; }
PartyRowsModel *PartyDuesScreen::model() const { return m->model; }
QListView *PartyDuesScreen::list() const { return m->list; }
// Also true after a failed read; see watch().
bool PartyDuesScreen::isLoaded() const { return m->loaded; }
