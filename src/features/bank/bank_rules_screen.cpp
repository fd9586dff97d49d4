#include "features/bank/bank_rules_screen.h"

#include "core/theme/app_theme.h"
#include "data/database/app_database.h"
#include "features/bank/bank_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/clickable_card.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

QString _directionText(const QString &direction)
{
    if (direction == QLatin1String("in"))
        return QStringLiteral("money in only");
    if (direction == QLatin1String("out"))
        return QStringLiteral("money out only");
    return QStringLiteral("both directions");
}

QLabel *_caption(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(QString(), parent, "secondary");
    label->setText(text);
    return label;
}

} // namespace

// ---- The rules list ------------------------------------------------------------------------------------

QString BankRulesScreen::subtitle(const BankRuleRow &row)
{
    QString text = row.targetLabel + kSeparator + _directionText(row.rule.direction);
    if (row.rule.autoPost)
        text += kSeparator + QStringLiteral("posts automatically");
    return text;
}

BankRulesScreen::BankRulesScreen(AppDatabase &db, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("bankRulesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Bank matching rules"), this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    auto *add = bankui::button(QStringLiteral("addRuleButton"), QStringLiteral("Add rule"), bar, true, Glyph::add);
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_actions.openForm)
            m_actions.openForm(std::nullopt);
    });
    bar->addTrailing(add);
    layout->addWidget(bar);
    layout->addWidget(bankui::scrollColumn(QStringLiteral("ruleList"), this, &m_cards), 1);
    showRules({});
    m_watch = watchBankRules(m_db, this, [this](const std::vector<BankRuleRow> &rows) {
        showRules(rows);
        m_loaded = true;
        emit shown();
    });
}

void BankRulesScreen::showRules(const std::vector<BankRuleRow> &rows)
{
    bankui::clearLayout(m_cards);
    QWidget *content = m_cards->parentWidget();
    m_cards->addWidget(bankui::smallLabel(
        QStringLiteral("rulesIntro"),
        QStringLiteral("When an imported line contains the text in a rule, that rule fills in the party or account "
                       "for you. Rules are tried in order and the first match wins."),
        content));
    if (rows.empty()) {
        auto *none = plainLabel(QStringLiteral("emptyText"), content, "secondary");
        none->setText(QStringLiteral("No rules yet."));
        m_cards->addWidget(none);
    }
    const ColorScheme &scheme = currentColorScheme();
    for (const BankRuleRow &row : rows) {
        const BankRule rule = row.rule;
        auto *card = new ClickableCard(
            [this, rule] {
                if (m_actions.openForm)
                    m_actions.openForm(rule);
            },
            content);
        card->setObjectName(QStringLiteral("ruleCard_") + QString::number(rule.id));
        card->setProperty("card", true);
        card->setFocusPolicy(Qt::StrongFocus);
        card->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(16, 10, 8, 10);
        const QColor tint = !rule.active ? palette().color(QPalette::Disabled, QPalette::Text)
                            : rule.autoPost ? scheme.onBanner
                                            : palette().color(QPalette::Text);
        line->addWidget(makeGlyphLabel(rule.autoPost ? Glyph::lightbulb : Glyph::list, tint, 22, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = plainLabel(QStringLiteral("rulePattern"), card, rule.active ? nullptr : "secondary");
        title->setText(QStringLiteral("\"") + rule.pattern + QStringLiteral("\""));
        QFont font = title->font();
        font.setStrikeOut(!rule.active);
        title->setFont(font);
        texts->addWidget(title);
        texts->addWidget(bankui::smallLabel(QStringLiteral("ruleSubtitle"), subtitle(row), card, "secondary"));
        line->addLayout(texts, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteRuleButton"));
        remove->setToolTip(QStringLiteral("Delete rule"));
        remove->setAccessibleName(QStringLiteral("Delete rule"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::Text);
        line->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, rule] { _delete(rule); });
        m_cards->addWidget(card);
    }
    m_cards->addStretch();
}

void BankRulesScreen::_delete(const BankRule &rule)
{
    auto *dialog = new ConfirmDialog(QStringLiteral("Delete rule \"") + rule.pattern + QStringLiteral("\"?"),
                                     QStringLiteral("Lines already matched or posted are not affected."),
                                     QStringLiteral("Delete"), true, this);
    dialog->setObjectName(QStringLiteral("deleteRuleDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int64_t id = rule.id;
    connect(dialog, &QDialog::accepted, this, [this, id] {
        deleteBankRule(m_db, id).then(this, [this](QFuture<void> done) {
            if (const auto error = bankui::failureOf(done))
                showMessage(this, errorText(FailedAction::remove, error));
        });
    });
    dialog->open();
}

void BankRulesScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

// ---- The rule form -------------------------------------------------------------------------------------

BankRuleFormScreen::BankRuleFormScreen(AppDatabase &db, std::optional<BankRule> rule, std::function<void()> close,
                                       QWidget *parent)
    : QWidget(parent), m_db(db), m_rule(std::move(rule)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("bankRuleFormScreen"));
    m_direction = m_rule ? m_rule->direction : QStringLiteral("both");
    if (m_direction != QLatin1String("in") && m_direction != QLatin1String("out"))
        m_direction = QStringLiteral("both");
    if (m_rule) {
        m_partyId = m_rule->partyId;
        m_accountId = m_rule->partyId ? std::nullopt : m_rule->accountHeadId;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m_rule ? QStringLiteral("Edit rule") : QStringLiteral("New rule"), this);
    if (m_close)
        bar->addBackButton([this] { m_close(); });
    layout->addWidget(bar);
    QVBoxLayout *column = nullptr;
    QScrollArea *area = bankui::scrollColumn(QStringLiteral("ruleForm"), this, &column);
    layout->addWidget(area, 1);
    QWidget *content = column->parentWidget();
    content->setMaximumWidth(720);

    column->addWidget(_caption(QStringLiteral("Text to look for *"), content));
    m_pattern = new QLineEdit(content);
    m_pattern->setObjectName(QStringLiteral("patternField"));
    m_pattern->setMaxLength(kPatternMaxLength);
    m_pattern->setText(m_rule ? m_rule->pattern : QString());
    column->addWidget(m_pattern);
    column->addWidget(bankui::smallLabel(QStringLiteral("patternNote"),
                                         QStringLiteral("Matched anywhere in the narration or reference, ignoring "
                                                        "capitals. e.g. ACME TRADERS"),
                                         content, "secondary"));

    column->addWidget(_caption(QStringLiteral("Applies to"), content));
    m_directionBox = new QComboBox(content);
    m_directionBox->setObjectName(QStringLiteral("directionBox"));
    m_directionBox->addItem(QStringLiteral("Both directions"), QStringLiteral("both"));
    m_directionBox->addItem(QStringLiteral("Money coming in"), QStringLiteral("in"));
    m_directionBox->addItem(QStringLiteral("Money going out"), QStringLiteral("out"));
    m_directionBox->setCurrentIndex(m_directionBox->findData(m_direction));
    column->addWidget(m_directionBox);

    auto *heading = plainLabel(QStringLiteral("postAgainstHeading"), content);
    heading->setText(QStringLiteral("Post it against"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addSpacing(6);
    column->addWidget(heading);
    column->addWidget(_caption(QStringLiteral("Customer or supplier"), content));
    m_partyBox = new QComboBox(content);
    m_partyBox->setObjectName(QStringLiteral("partyBox"));
    column->addWidget(m_partyBox);
    column->addWidget(bankui::smallLabel(QStringLiteral("partyNote"),
                                         QStringLiteral("Settles their ledger \u2014 use for regular trade payments"),
                                         content, "secondary"));
    m_accountLabel = _caption(QString(), content);
    m_accountLabel->setObjectName(QStringLiteral("accountLabel"));
    column->addWidget(m_accountLabel);
    m_accountBox = new QComboBox(content);
    m_accountBox->setObjectName(QStringLiteral("accountBox"));
    column->addWidget(m_accountBox);
    m_accountNote = bankui::smallLabel(QStringLiteral("accountNote"),
                                       QStringLiteral("Expense heads are listed; switch \"Applies to\" to money in for "
                                                      "income heads"),
                                       content, "secondary");
    column->addWidget(m_accountNote);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_autoPost = new QCheckBox(QStringLiteral("Post without asking"), content);
    m_autoPost->setObjectName(QStringLiteral("autoPostSwitch"));
    m_autoPost->setChecked(m_rule && m_rule->autoPost);
    column->addWidget(m_autoPost);
    m_autoPostNote = bankui::smallLabel(QStringLiteral("autoPostNote"), QString(), content, "secondary");
    column->addWidget(m_autoPostNote);
    m_active = new QCheckBox(QStringLiteral("Active"), content);
    m_active->setObjectName(QStringLiteral("activeSwitch"));
    m_active->setChecked(!m_rule || m_rule->active);
    column->addWidget(m_active);
    m_saveButton = new BusyButton(QStringLiteral("Save rule"), QStringLiteral("Saving\u2026"), content);
    m_saveButton->setObjectName(QStringLiteral("saveRuleButton"));
    m_saveButton->setProperty("filled", true);
    column->addSpacing(8);
    column->addWidget(m_saveButton);
    column->addStretch();

    connect(m_pattern, &QLineEdit::returnPressed, this, &BankRuleFormScreen::_save);
    connect(m_saveButton, &QPushButton::clicked, this, &BankRuleFormScreen::_save);
    connect(m_autoPost, &QCheckBox::toggled, this, [this] { updateTexts(); });
    connect(m_directionBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const QString value = m_directionBox->currentData().toString();
        m_direction = value.isEmpty() ? QStringLiteral("both") : value;
        m_accountId.reset();
        updateTexts();
        loadAccounts();
    });
    connect(m_partyBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const QVariant id = m_partyBox->currentData();
        m_partyId = id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt;
        if (m_partyId) {
            m_accountId.reset();
            fillAccounts();
        }
    });
    connect(m_accountBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const QVariant id = m_accountBox->currentData();
        m_accountId = id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt;
        if (m_accountId) {
            m_partyId.reset();
            fillParties();
        }
    });
    updateTexts();
    m_pattern->setFocus();
    loadAccounts();
}

void BankRuleFormScreen::updateTexts()
{
    m_accountLabel->setText(m_direction == QLatin1String("in") ? QStringLiteral("Income head or other account")
                                                                : QStringLiteral("Expense head or other account"));
    m_accountNote->setVisible(m_direction == QLatin1String("both"));
    m_autoPostNote->setText(m_autoPost->isChecked()
                                ? QStringLiteral("Matching lines become vouchers as soon as a statement is imported. "
                                                 "Use this only for a payee you are certain of.")
                                : QStringLiteral("Matching lines are filled in but wait for you to press Post. "
                                                 "Recommended."));
}

void BankRuleFormScreen::loadAccounts()
{
    const int request = ++m_accountRequest;
    m_accountsLoaded = false;
    bankMatchChoices(m_db, m_direction == QLatin1String("in")).then(this, [this, request](QFuture<BankMatchChoices> read) {
        if (request != m_accountRequest)
            return;
        if (const auto error = bankui::failureOf(read)) {
            showMessage(this, errorText(FailedAction::load, error));
            return;
        }
        BankMatchChoices choices = read.result();
        m_heads = std::move(choices.heads);
        m_others = std::move(choices.others);
        if (!m_partiesLoaded) {
            m_parties = std::move(choices.parties);
            m_partiesLoaded = true;
        }
        m_accountsLoaded = true;
        fillParties();
        fillAccounts();
        emit loaded();
    });
}

void BankRuleFormScreen::fillParties()
{
    m_filling = true;
    m_partyBox->clear();
    m_partyBox->addItem(QStringLiteral("\u2014 none \u2014"));
    for (const Party &p : m_parties)
        m_partyBox->addItem(p.name, QVariant::fromValue<qlonglong>(p.id));
    int index = 0;
    if (m_partyId) {
        index = m_partyBox->findData(QVariant::fromValue<qlonglong>(*m_partyId));
        if (index < 0) {
            m_partyBox->addItem(QStringLiteral("Party"), QVariant::fromValue<qlonglong>(*m_partyId));
            index = m_partyBox->count() - 1;
        }
    }
    m_partyBox->setCurrentIndex(index);
    m_filling = false;
}

void BankRuleFormScreen::fillAccounts()
{
    m_filling = true;
    m_accountBox->clear();
    m_accountBox->addItem(QStringLiteral("\u2014 none \u2014"));
    for (const Account &a : m_heads)
        m_accountBox->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    if (!m_others.empty()) {
        m_accountBox->addItem(QStringLiteral("CAPITAL, LOANS & OTHER ACCOUNTS"));
        auto *model = qobject_cast<QStandardItemModel *>(m_accountBox->model());
        if (model) {
            QStandardItem *item = model->item(m_accountBox->count() - 1);
            item->setFlags(Qt::NoItemFlags);
            QFont font = item->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            item->setFont(font);
        }
        for (const Account &a : m_others)
            m_accountBox->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    int index = 0;
    if (m_accountId) {
        index = m_accountBox->findData(QVariant::fromValue<qlonglong>(*m_accountId));
        if (index < 0) {
            // An account no longer offered (made inactive since): kept as it is stored.
            m_accountBox->addItem(QStringLiteral("Account no longer in the list"),
                                  QVariant::fromValue<qlonglong>(*m_accountId));
            index = m_accountBox->count() - 1;
        }
    }
    m_accountBox->setCurrentIndex(index);
    m_filling = false;
}

void BankRuleFormScreen::_save()
{
    const QString pattern = m_pattern->text().trimmed();
    if (pattern.size() < 2) {
        showMessage(this, QStringLiteral("Enter at least two characters to match on"));
        m_pattern->setFocus();
        return;
    }
    if (!m_partyId && !m_accountId) {
        showMessage(this, QStringLiteral("Choose a party or an account for this rule"));
        return;
    }
    BankRulesChanges rule;
    rule.pattern = pattern;
    rule.direction = m_direction;
    rule.partyId = m_partyId;
    rule.accountHeadId = m_partyId ? std::nullopt : m_accountId;
    rule.autoPost = m_autoPost->isChecked();
    rule.active = m_active->isChecked();
    m_saveButton->setBusy(true);
    upsertBankRule(m_db, rule, m_rule ? std::optional<int64_t>(m_rule->id) : std::nullopt)
        .then(this, [this](QFuture<int64_t> done) {
            m_saveButton->setBusy(false);
            if (const auto error = bankui::failureOf(done)) {
                showMessage(this, errorText(FailedAction::save, error));
                return;
            }
            emit saved(done.result());
            if (m_close)
                m_close();
        });
}

void BankRuleFormScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
