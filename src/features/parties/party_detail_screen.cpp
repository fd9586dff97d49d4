#include "features/parties/party_detail_screen.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/share/whatsapp.h"
#include "core/theme/app_theme.h"
#include "data/database/party_queries.h"
#include "data/database/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/parties/party_rows.h"
#include "features/share/send_sheet.h"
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

namespace {

QToolButton *_toolButton(const QString &name, Glyph glyph, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    setGlyphIcon(button, glyph, 20, QPalette::Text);
    return button;
}

} // namespace

QString partyBalanceSide(double balance)
{
    return balance < 0 ? QStringLiteral("You will pay") : QStringLiteral("You will receive");
}

PartyDetailScreen::PartyDetailScreen(AppDatabase &db, Party party, const Clock &clock, UrlLauncher &launcher,
                                     ShareSheet &share, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_party(std::move(party)), m_clock(clock), m_launcher(launcher), m_share(share),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("partyDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(m_party.name, this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    auto *ledger = _toolButton(QStringLiteral("viewLedgerButton"), Glyph::book, QStringLiteral("View ledger"), bar);
    auto *edit = _toolButton(QStringLiteral("editPartyButton"), Glyph::rename, QStringLiteral("Edit party"), bar);
    auto *send = _toolButton(QStringLiteral("sendMenuButton"), Glyph::send, QStringLiteral("Send ledger on WhatsApp"), bar);
    send->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(send);
    menu->setObjectName(QStringLiteral("sendMenu"));
    QAction *remind = menu->addAction(QStringLiteral("Payment reminder"));
    remind->setObjectName(QStringLiteral("menuReminder"));
    QAction *statement = menu->addAction(QStringLiteral("Send statement"));
    statement->setObjectName(QStringLiteral("menuStatement"));
    connect(menu, &QMenu::aboutToShow, menu, [menu, remind, statement] {
        remind->setIcon(glyphIcon(Glyph::bell, menu->palette().color(QPalette::Text), 18));
        statement->setIcon(glyphIcon(Glyph::receipt, menu->palette().color(QPalette::Text), 18));
    });
    send->setMenu(menu);
    for (QWidget *w : {static_cast<QWidget *>(ledger), static_cast<QWidget *>(edit), static_cast<QWidget *>(send)})
        bar->addTrailing(w);
    layout->addWidget(bar);
    connect(ledger, &QToolButton::clicked, this, [this] {
        if (m_actions.openLedger)
            m_actions.openLedger(m_party.id, m_party.name);
    });
    connect(edit, &QToolButton::clicked, this, [this] {
        if (m_actions.editParty)
            m_actions.editParty(m_party);
    });
    connect(remind, &QAction::triggered, this, &PartyDetailScreen::sendReminder);
    connect(statement, &QAction::triggered, this, &PartyDetailScreen::sendStatement);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    // The balance card.
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setProperty("card", true);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_side = plainLabel(QStringLiteral("balanceSide"), card);
    QFont strong = m_side->font();
    strong.setWeight(QFont::DemiBold);
    m_side->setFont(strong);
    auto *contact = plainLabel(QStringLiteral("contactLine"), card, "secondary");
    QStringList parts;
    if (m_party.phone && !m_party.phone->isEmpty())
        parts << *m_party.phone;
    if (m_party.gstin && !m_party.gstin->isEmpty())
        parts << QStringLiteral("GSTIN ") + *m_party.gstin;
    contact->setText(parts.join(QStringLiteral(" \u00B7 ")));
    texts->addWidget(m_side);
    texts->addWidget(contact);
    cardRow->addLayout(texts, 1);
    m_amount = plainLabel(QStringLiteral("balanceAmount"), card);
    QFont big = m_amount->font();
    big.setPointSizeF(18);
    big.setBold(true);
    m_amount->setFont(big);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cardRow->addWidget(m_amount);
    column->addWidget(card);

    auto *buttons = new QHBoxLayout;
    auto *sendLedger = new QPushButton(QStringLiteral("Send ledger"), content);
    sendLedger->setObjectName(QStringLiteral("sendLedgerButton"));
    setGlyphIcon(sendLedger, Glyph::receipt, 18, QPalette::ButtonText);
    auto *remindButton = new QPushButton(QStringLiteral("Remind"), content);
    remindButton->setObjectName(QStringLiteral("remindButton"));
    setGlyphIcon(remindButton, Glyph::bell, 18, QPalette::ButtonText);
    for (QPushButton *b : {sendLedger, remindButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    column->addLayout(buttons);
    connect(sendLedger, &QPushButton::clicked, this, &PartyDetailScreen::sendStatement);
    connect(remindButton, &QPushButton::clicked, this, &PartyDetailScreen::sendReminder);

    auto *heading = plainLabel(QStringLiteral("statementHeading"), content);
    heading->setText(QStringLiteral("Statement"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    layout->addWidget(content);

    m_body = new QStackedWidget(this);
    m_empty = plainLabel(QStringLiteral("emptyText"), m_body, "secondary");
    m_empty->setText(QStringLiteral("No transactions yet"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_model = new PartyRowsModel(this);
    m_list = makePartyRowsView(m_model, QStringLiteral("statementList"), m_body);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    connect(m_list, &QListView::activated, this, &PartyDetailScreen::openRow);
    connect(m_list, &QListView::clicked, this, &PartyDetailScreen::openRow);

    showBalance(0);
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_statementLoaded)
            showStatement(m_vouchers);
    });
    m_balanceWatch = watchPartyBalance(m_db, this, m_party.id, [this](const double &balance) {
        m_balanceLoaded = true;
        showBalance(balance);
        if (isLoaded())
            emit shown();
    });
    m_statementWatch = watchPartyStatement(m_db, this, m_party.id, [this](const std::vector<Voucher> &vouchers) {
        m_statementLoaded = true;
        showStatement(vouchers);
        if (isLoaded())
            emit shown();
    });
    m_list->setFocus();
}

void PartyDetailScreen::showBalance(double balance)
{
    m_balance = balance;
    m_side->setText(partyBalanceSide(balance));
    m_amount->setText(inr(std::abs(balance)));
    const ColorScheme &scheme = currentColorScheme();
    QPalette pal = m_amount->palette();
    pal.setColor(QPalette::WindowText, balance < 0 ? scheme.error : scheme.success);
    m_amount->setPalette(pal);
    m_amount->setProperty("negative", balance < 0);
}

void PartyDetailScreen::showStatement(const std::vector<Voucher> &vouchers)
{
    m_vouchers = vouchers;
    std::vector<PartyRowView> rows;
    rows.reserve(vouchers.size());
    for (const Voucher &v : vouchers) {
        PartyRowView row;
        row.id = v.id;
        row.name = voucherTitle(v, m_settings);
        row.subtitle = dmy(v.date);
        row.subtitleMuted = true;
        row.amount = inr(std::abs(v.total));
        const bool out = v.type == QLatin1String("sale") || v.type == QLatin1String("payment_out");
        row.leading = out ? PartyRowView::Leading::arrowOut : PartyRowView::Leading::arrowIn;
        rows.push_back(std::move(row));
    }
    m_model->setRows(std::move(rows));
    m_body->setCurrentWidget(vouchers.empty() ? static_cast<QWidget *>(m_empty) : m_list);
}

void PartyDetailScreen::openRow(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= int(m_vouchers.size()) || !m_actions.openRoute)
        return;
    const Voucher &v = m_vouchers[size_t(index.row())];
    static const QStringList invoices{QStringLiteral("sale"), QStringLiteral("purchase"), QStringLiteral("sales_return"),
                                      QStringLiteral("purchase_return")};
    if (invoices.contains(v.type))
        m_actions.openRoute(route::InvoicePreview{v.id});
}

void PartyDetailScreen::openSheet(const QString &title, QFuture<QString> text)
{
    const std::optional<QString> phone = m_party.phone;
    const QString code = shareCallingCode(m_settings);
    SendSheet *sheet = showSendSheet(
        this, {title, phone, std::move(text), [sender = WhatsAppSender(m_launcher, m_share), phone, code](const QString &message) {
                   return sender.sendText(message, phone, code);
               }});
    emit sheetOpened(sheet);
}

void PartyDetailScreen::sendReminder()
{
    partyBalance(m_db, m_party.id)
        .then(this,
              [this](double balance) {
                  if (balance > kSettledWithin)
                      openSheet(QStringLiteral("Payment reminder"), reminderText(m_db, m_settings, m_party.id));
                  else
                      showMessage(this, m_party.name + QStringLiteral(" has nothing pending"), 4000);
              })
        // A balance that could not be read is a failure, never "nothing pending".
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e), 4000); });
}

void PartyDetailScreen::sendStatement()
{
    openSheet(QStringLiteral("Send statement"), statementText(m_db, m_settings, m_party.id, m_clock.now()));
}

void PartyDetailScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
