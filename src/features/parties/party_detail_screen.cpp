/*
 * Shows one party's balance and statement, kept current by database watches, and sends a reminder
 * or statement through a send sheet. The constructor builds the widgets first and then starts the
 * watches, whose callbacks store the latest data in Parts and redraw from it. The page counts as
 * loaded when both the balance and the statement have arrived. Settings are watched too, because
 * voucher titles and the calling code depend on them. Statement rows and the stored vouchers share
 * one order, which is how a clicked row finds its voucher.
 */
#include "features/parties/party_detail_screen.h"

#include "core/accounting/balance_side.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/share/whatsapp.h"
#include "core/theme/app_theme.h"
#include "core/vouchers/voucher_label.h"
#include "data/database/store/settings_queries.h"
#include "data/database/parties/party_queries.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/parties/party_rows.h"
#include "features/common/send_sheet.h"
#include "services/share/party_messages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// State shared by the page's methods. The constructor fills it with designated initializers, which
// C++ requires in declaration order, so moving a field among the first six means moving its
// initializer too.
struct PartyDetailScreen::Parts
{
    // The references are not owned: the database, clock, launcher and share sheet must outlive the
    // page.
    AppDatabase &db;
    Party party;
    const Clock &clock;
    UrlLauncher &launcher;
    ShareSheet &share;
    Actions actions;
    // Empty until the settings watch first reports.
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    sql::WatchHandle balanceWatch{};
    sql::WatchHandle statementWatch{};
    // The vouchers behind the rows on screen, in the same order; openRow indexes this by row
    // number.
    std::vector<Voucher> vouchers{};
    double balance = 0;
    // Tells a balance that was read as 0 from the 0 drawn before the first read.
    bool balanceLoaded = false;
    bool statementLoaded = false;
    QLabel *side{};
    QLabel *amount{};
    QStackedWidget *body{};
    QLabel *empty{};
    QListView *list{};
    PartyRowsModel *model{};
};

// The Page base is initialised before m, so party.name and actions.close are read before both
// arguments are moved into Parts. From then on the body must use m->party and m->actions.
PartyDetailScreen::PartyDetailScreen(CompanyContext &context, Party party, UrlLauncher &launcher, ShareSheet &share,
                                     Actions actions, QWidget *parent)
    : Page(party.name, actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(),
                  .party = std::move(party),
                  .clock = context.clock(),
                  .launcher = launcher,
                  .share = share,
                  .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("partyDetailScreen"));
    buildTitleButtons();
    // Creates the labels, stack and list that showBalance and the watch callbacks write to, so it
    // has to come before them.
    setContent(buildContent());
    showContent();
    // Fills the card until the first read arrives; balanceLoaded stays false, so the page does not
    // yet count as loaded.
    showBalance(0);
    // The loader repeats the same watch() that is started here, so a Retry goes through the same
    // path as the first load.
    setLoader([this] { watch(); });
    watch();
    m->list->setFocus();
}

void PartyDetailScreen::buildTitleButtons()
{
    TitleBar *bar = titleBar();
    auto *ledger = iconButton(QStringLiteral("viewLedgerButton"), Glyph::book, QStringLiteral("View ledger"), bar);
    auto *edit = iconButton(QStringLiteral("editPartyButton"), Glyph::rename, QStringLiteral("Edit party"), bar);
    auto *send = iconButton(QStringLiteral("sendMenuButton"), Glyph::send, QStringLiteral("Send ledger on WhatsApp"), bar);
    // InstantPopup opens the menu on a plain click, as the button has no action of its own.
    send->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(send);
    menu->setObjectName(QStringLiteral("sendMenu"));
    QAction *remind = menu->addAction(QStringLiteral("Payment reminder"));
    remind->setObjectName(QStringLiteral("menuReminder"));
    QAction *statement = menu->addAction(QStringLiteral("Send statement"));
    statement->setObjectName(QStringLiteral("menuStatement"));
    // The icons are drawn each time the menu is about to open, so they take the text colour its
    // palette has at that moment.
    connect(menu, &QMenu::aboutToShow, menu, [menu, remind, statement] {
        remind->setIcon(glyphIcon(Glyph::bell, menu->palette().color(QPalette::Text), 18));
        statement->setIcon(glyphIcon(Glyph::receipt, menu->palette().color(QPalette::Text), 18));
    });
    send->setMenu(menu);
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (QWidget *w : {static_cast<QWidget *>(ledger), static_cast<QWidget *>(edit), static_cast<QWidget *>(send)})
        bar->addTrailing(w);
    connect(ledger, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a caller that gives no openLedger gets a
        // button that does nothing.
        if (m->actions.openLedger)
            m->actions.openLedger(m->party.id, m->party.name);
    });
    connect(edit, &QToolButton::clicked, this, [this] {
        if (m->actions.editParty)
            m->actions.editParty(m->party);
    });
    connect(remind, &QAction::triggered, this, &PartyDetailScreen::sendReminder);
    connect(statement, &QAction::triggered, this, &PartyDetailScreen::sendStatement);
}

// Builds the balance card, the two send buttons and the statement area, and stores in Parts the
// widgets that are updated later. The contact line is set just once, here, from the party given to
// the constructor.
QWidget *PartyDetailScreen::buildContent()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget(content);
    column->addWidget(top);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 12, 16, 0);
    topColumn->setSpacing(10);

    // The balance card.
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setProperty("card", true);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m->side = plainLabel(QStringLiteral("balanceSide"), card);
    QFont strong = m->side->font();
    strong.setWeight(QFont::DemiBold);
    m->side->setFont(strong);
    auto *contact = plainLabel(QStringLiteral("contactLine"), card, "secondary");
    QStringList parts;
    // A missing phone and an empty one are treated alike. With both details the line reads as the
    // phone, a middle dot and "GSTIN ..."; with one there is no dot, and with neither the line is
    // blank.
    if (m->party.phone && !m->party.phone->isEmpty())
        parts << *m->party.phone;
    if (m->party.gstin && !m->party.gstin->isEmpty())
        parts << QStringLiteral("GSTIN ") + *m->party.gstin;
    contact->setText(parts.join(QStringLiteral(" \u00B7 ")));
    texts->addWidget(m->side);
    texts->addWidget(contact);
    cardRow->addLayout(texts, 1);
    m->amount = plainLabel(QStringLiteral("balanceAmount"), card);
    QFont big = m->amount->font();
    big.setPointSizeF(18);
    big.setBold(true);
    m->amount->setFont(big);
    m->amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cardRow->addWidget(m->amount);
    topColumn->addWidget(card);

    auto *buttons = new QHBoxLayout;
    auto *sendLedger = new QPushButton(QStringLiteral("Send ledger"), content);
    sendLedger->setObjectName(QStringLiteral("sendLedgerButton"));
    setGlyphIcon(sendLedger, Glyph::receipt, 18, QPalette::ButtonText);
    auto *remindButton = new QPushButton(QStringLiteral("Remind"), content);
    remindButton->setObjectName(QStringLiteral("remindButton"));
    setGlyphIcon(remindButton, Glyph::bell, 18, QPalette::ButtonText);
    for (QPushButton *b : {sendLedger, remindButton}) {
        // Keeps Enter from pressing one of these buttons as a default button if the page sits
        // inside a dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    topColumn->addLayout(buttons);
    connect(sendLedger, &QPushButton::clicked, this, &PartyDetailScreen::sendStatement);
    connect(remindButton, &QPushButton::clicked, this, &PartyDetailScreen::sendReminder);

    auto *heading = plainLabel(QStringLiteral("statementHeading"), content);
    heading->setText(QStringLiteral("Statement"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    topColumn->addWidget(heading);

    // The first widget added to a QStackedWidget becomes the current one, so "No transactions yet"
    // is the stack's page until showStatement chooses.
    m->body = new QStackedWidget(content);
    m->empty = plainLabel(QStringLiteral("emptyText"), m->body, "secondary");
    m->empty->setText(QStringLiteral("No transactions yet"));
    m->empty->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->empty);
    m->model = new PartyRowsModel(this);
    m->list = makePartyRowsView(m->model, QStringLiteral("statementList"), m->body);
    m->body->addWidget(m->list);
    column->addWidget(m->body, 1);
    connect(m->list, &QListView::activated, this, &PartyDetailScreen::openRow);
    connect(m->list, &QListView::clicked, this, &PartyDetailScreen::openRow);
    return content;
}

// Starts the three watches and keeps their handles in Parts. The callbacks can run again at any
// later change, so each one stores its value and redraws completely instead of adding to what is
// there.
void PartyDetailScreen::watch()
{
    // A failed read of the balance or the statement shows the page's error, whose Retry watches both again.
    const auto failed = [this](std::exception_ptr error) { loadFailed(error); };
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        // New settings can change voucher titles, so a statement already on screen is rebuilt from
        // the stored vouchers. Before the first statement there is nothing to redraw; it will pick
        // up m->settings when it comes.
        if (m->statementLoaded)
            showStatement(m->vouchers);
    });
    m->balanceWatch = watchPartyBalance(m->db, this, m->party.id, [this](const double &balance) {
        m->balanceLoaded = true;
        showBalance(balance);
        // Whichever of the two reads comes second emits the first shown(). If the balance comes
        // first, isLoaded() is still false here and the statement's callback emits it; after that
        // each update of either one emits it again.
        if (isLoaded())
            emit shown();
    }, failed);
    m->statementWatch = watchPartyStatement(m->db, this, m->party.id, [this](const std::vector<Voucher> &vouchers) {
        m->statementLoaded = true;
        showStatement(vouchers);
        showContent();
        if (isLoaded())
            emit shown();
    }, failed);
}

PartyDetailScreen::~PartyDetailScreen()
{
    // Runs while m is still alive. Left to the QObject base, the children would be destroyed after
    // m had been freed, and a signal from one of them could then reach a handler that uses Parts.
    deleteChildrenFirst(this);
}

// Draws the amount without a sign and lets the wording and the colour tell the direction. A
// balance of -250 shows inr(250) in the error colour on the paying side; 250 shows the same amount
// in the success colour on the receiving side.
void PartyDetailScreen::showBalance(double balance)
{
    m->balance = balance;
    // The card always names a side: a settled party reads as one to receive from, in the card's green.
    m->side->setText(balanceSideText(AccountType::asset, balance < 0 ? -1.0 : 1.0, BalanceWording::party));
    m->amount->setText(inr(std::abs(balance)));
    const ColorScheme &scheme = currentColorScheme();
    QPalette pal = m->amount->palette();
    pal.setColor(QPalette::WindowText, balance < 0 ? scheme.error : scheme.success);
    m->amount->setPalette(pal);
    m->amount->setProperty("negative", balance < 0);
}

// Turns the vouchers into rows one for one, without sorting or filtering, so that row n stays
// voucher n for openRow.
void PartyDetailScreen::showStatement(const std::vector<Voucher> &vouchers)
{
    // The settings watch passes m->vouchers itself, so this can be a self-assignment, which leaves
    // a std::vector unchanged.
    m->vouchers = vouchers;
    std::vector<PartyRowView> rows;
    rows.reserve(vouchers.size());
    for (const Voucher &v : vouchers) {
        PartyRowView row;
        row.id = v.id;
        // The title depends on the settings as well as the voucher, which is why a settings change
        // redraws the list.
        row.name = voucherTitle(v, m->settings);
        row.subtitle = dmy(v.date);
        row.subtitleMuted = true;
        row.amount = inr(std::abs(v.total));
        // A sale and a payment_out get the outward arrow. Any other type, such as a purchase or a
        // sales_return, gets the inward one.
        const bool out = v.type == QLatin1String("sale") || v.type == QLatin1String("payment_out");
        row.leading = out ? PartyRowView::Leading::arrowOut : PartyRowView::Leading::arrowIn;
        rows.push_back(std::move(row));
    }
    m->model->setRows(std::move(rows));
    // The cast gives both branches of the conditional a common type, as QLabel and QListView
    // pointers do not convert to each other.
    m->body->setCurrentWidget(vouchers.empty() ? static_cast<QWidget *>(m->empty) : m->list);
}

void PartyDetailScreen::openRow(const QModelIndex &index)
{
    // Guards against an index that is invalid or past the stored vouchers, and against a caller
    // that gave no openRoute.
    if (!index.isValid() || index.row() >= int(m->vouchers.size()) || !m->actions.openRoute)
        return;
    const Voucher &v = m->vouchers[size_t(index.row())];
    static const QStringList invoices{QStringLiteral("sale"), QStringLiteral("purchase"), QStringLiteral("sales_return"),
                                      QStringLiteral("purchase_return")};
    // Just these four types lead to the invoice preview; a click on another row, such as a
    // payment_out, does nothing.
    if (invoices.contains(v.type))
        m->actions.openRoute(route::InvoicePreview{v.id});
}

// The common end of sendReminder and sendStatement. The text is a future, so the sheet is asked
// for before the message need be ready.
void PartyDetailScreen::openSheet(const QString &title, QFuture<QString> text)
{
    // The phone and calling code are taken now and copied into the send callback, so a settings
    // change while the sheet is open does not alter where its message goes.
    const std::optional<QString> phone = m->party.phone;
    const QString code = shareCallingCode(m->settings);
    SendSheet *sheet =
        showSendSheet(this, {title, phone, std::move(text),
                             [sender = WhatsAppSender(m->launcher, m->share), phone, code](const QString &message) {
                                 return sender.sendText(message, phone, code);
                             }});
    emit sheetOpened(sheet);
}

// Reads the balance from the database at the click instead of using m->balance, which is 0 until
// the watch has reported.
void PartyDetailScreen::sendReminder()
{
    onResult(
        partyBalance(m->db, m->party.id), this,
        [this](double balance) {
            // The comparison is strict and keeps the sign, unlike the card, which shows std::abs:
            // a balance exactly equal to kSettledWithin still counts as nothing pending.
            if (balance > kSettledWithin)
                openSheet(QStringLiteral("Payment reminder"), reminderText(m->db, m->settings, m->party.id));
            else
                showMessage(this, m->party.name + QStringLiteral(" has nothing pending"), 4000);
        },
        // A balance that could not be read is a failure, never "nothing pending".
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error), 4000); });
}

void PartyDetailScreen::sendStatement()
{
    // There is no balance check here, so a settled party can be sent its statement too. The time
    // comes from the injected clock, so a test can fix it.
    openSheet(QStringLiteral("Send statement"), statementText(m->db, m->settings, m->party.id, m->clock.now()));
}

// Returns 0 before the first read as well as for a settled party; isLoaded() tells the two apart.
double PartyDetailScreen::balance() const { return m->balance; }
PartyRowsModel *PartyDetailScreen::statementModel() const { return m->model; }
QListView *PartyDetailScreen::statementList() const { return m->list; }
// Neither flag is ever reset, so once this is true it stays true, also during a Retry. A first
// read that fails leaves its flag false.
bool PartyDetailScreen::isLoaded() const { return m->balanceLoaded && m->statementLoaded; }
