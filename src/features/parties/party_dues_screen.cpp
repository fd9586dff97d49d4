#include "features/parties/party_dues_screen.h"

#include "core/format/format.h"
#include "core/share/whatsapp.h"
#include "core/theme/app_theme.h"
#include "data/database/settings_queries.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/spinner.h"
#include "features/parties/party_rows.h"
#include "features/share/send_sheet.h"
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

struct Texts
{
    const char *title, *emptyHeading, *emptyLine, *noMatch, *cardTitle, *one, *many;
};

const Texts &_texts(PartyDuesScreen::Kind kind)
{
    static const Texts pay{"Money to Pay",
                           "Nobody is owed anything",
                           "Every supplier account is settled.",
                           "No supplier matches ",
                           "Total to pay",
                           "supplier",
                           "suppliers"};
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
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PartyDuesScreen::PartyDuesScreen(Kind kind, AppDatabase &db, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                                 QWidget *parent)
    : QWidget(parent), m_kind(kind), m_db(db), m_launcher(launcher), m_share(share), m_actions(std::move(actions))
{
    const Texts &t = _texts(kind);
    const bool pay = kind == Kind::payables;
    setObjectName(pay ? QStringLiteral("payablesScreen") : QStringLiteral("remindersScreen"));
    const ColorScheme &scheme = currentColorScheme();
    const QColor accent = pay ? scheme.error : scheme.success;

    const ListHead head =
        listHead(this, QString::fromUtf8(t.title), m_actions.close, QStringLiteral("Search name or phone"));
    QVBoxLayout *layout = head.layout;
    m_search = head.search;
    m_clear = m_search->addAction(glyphIcon(Glyph::close, palette().color(QPalette::PlaceholderText), 18),
                                  QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, &PartyDuesScreen::searchEdited);

    m_body = new QStackedWidget(this);
    // 0: waiting for the first list.
    m_body->addWidget(makeLoadingPage(m_body));
    // 1: nobody in the list at all.
    auto *empty = new QWidget(m_body);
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
    m_body->addWidget(empty);
    // 2: the search leaves nobody.
    m_noMatch = listNote(QStringLiteral("noMatchText"), QString(), m_body);
    m_body->addWidget(m_noMatch);
    // 3: the card and the rows.
    auto *page = new QWidget(m_body);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("totalCard"));
    QColor tint = accent;
    tint.setAlphaF(0.14f);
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
    m_count = _label(QStringLiteral("cardCount"), QString(), card);
    m_count->setProperty("role", "secondary");
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(m_count);
    cardRow->addLayout(cardTexts, 1);
    m_total = _label(QStringLiteral("cardTotal"), QString(), card);
    QFont big = m_total->font();
    big.setPointSizeF(18);
    big.setBold(true);
    m_total->setFont(big);
    cardRow->addWidget(m_total);
    auto *cardMargin = new QVBoxLayout;
    cardMargin->setContentsMargins(16, 4, 16, 8);
    cardMargin->addWidget(card);
    pageColumn->addLayout(cardMargin);
    m_model = new PartyRowsModel(this);
    m_list = makePartyRowsView(m_model, QStringLiteral("duesList"), page);
    pageColumn->addWidget(m_list, 1);
    m_body->addWidget(page);
    layout->addWidget(m_body, 1);
    m_body->setCurrentIndex(0);

    connect(m_list, &QListView::activated, this, [this](const QModelIndex &i) { activateRow(i.row()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &i) { activateRow(i.row()); });

    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_loaded)
            refresh();
    });
    const auto onRows = [this](const std::vector<PartyBalanceRow> &rows) {
        m_all = rows;
        m_loaded = true;
        refresh();
        emit shown();
    };
    m_watch = pay ? watchPayables(m_db, this, onRows) : watchReceivables(m_db, this, onRows);
    m_search->setFocus();
}

void PartyDuesScreen::searchEdited(const QString &text)
{
    const QString needle = text.trimmed().toLower();
    m_clear->setVisible(!needle.isEmpty());
    if (needle == m_needle)
        return;
    m_needle = needle;
    if (m_loaded)
        refresh();
}

void PartyDuesScreen::refresh()
{
    const Texts &t = _texts(m_kind);
    const bool pay = m_kind == Kind::payables;
    if (m_all.empty()) {
        m_shown.clear();
        m_model->setRows({});
        m_body->setCurrentIndex(1);
        return;
    }
    m_shown.clear();
    for (const PartyBalanceRow &r : m_all) {
        if (!m_needle.isEmpty() &&
            !(r.name + QLatin1Char(' ') + r.phone.value_or(QString())).toLower().contains(m_needle))
            continue;
        m_shown.push_back(r);
    }
    if (m_shown.empty()) {
        m_noMatch->setText(QString::fromUtf8(t.noMatch) + QLatin1Char('"') + m_search->text().trimmed() +
                           QLatin1Char('"'));
        m_model->setRows({});
        m_body->setCurrentIndex(2);
        return;
    }
    double sum = 0;
    std::vector<PartyRowView> views;
    views.reserve(m_shown.size());
    for (const PartyBalanceRow &r : m_shown) {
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
            const bool reachable = canReach(m_settings, r.phone);
            v.subtitle = reachable ? *r.phone : QStringLiteral("No phone number saved \u2014 click to send anyway");
            v.subtitleMuted = !reachable;
            v.note = QStringLiteral("Remind");
        }
        views.push_back(std::move(v));
    }
    const int n = int(m_shown.size());
    m_count->setText(QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? t.one : t.many));
    m_total->setText(inr(sum));
    m_model->setRows(std::move(views));
    m_body->setCurrentIndex(3);
}

QString PartyDuesScreen::cardCount() const
{
    return m_count->text();
}

QString PartyDuesScreen::cardTotal() const
{
    return m_total->text();
}

void PartyDuesScreen::activateRow(int row)
{
    if (row < 0 || row >= int(m_shown.size()))
        return;
    const PartyBalanceRow r = m_shown[size_t(row)];
    if (m_kind == Kind::payables) {
        partyById(m_db, r.id).then(this, [this](const std::optional<Party> &party) {
            if (party && m_actions.openParty)
                m_actions.openParty(*party);
        });
        return;
    }
    const QString code = shareCallingCode(m_settings);
    SendSheet *sheet =
        showSendSheet(this, {QStringLiteral("Remind ") + r.name, r.phone, reminderText(m_db, m_settings, r.id),
                             [sender = WhatsAppSender(m_launcher, m_share), phone = r.phone,
                              code](const QString &text) { return sender.sendText(text, phone, code); }});
    emit sheetOpened(sheet);
}

void PartyDuesScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
