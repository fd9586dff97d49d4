#include "features/settings/split_financial_year_screen.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "features/common/centred_column.h"
#include "features/common/clickable_card.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/page_leave.h"
#include "features/common/title_bar.h"
#include "services/company/company_manager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct SplitOutcome
{
    std::optional<FinancialYearSplitResult> result;
    QString error;
    bool started = true;
};

bool _ask(QWidget *parent, const QString &title, const QString &text, const QString &back, const QString &go)
{
    ConfirmDialog dialog(title, text, go, false, parent);
    if (auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")))
        cancel->setText(back);
    return dialog.exec() == QDialog::Accepted;
}

void _inform(QWidget *parent, const QString &title, const QString &text)
{
    ConfirmDialog dialog(title, text, QStringLiteral("OK"), false, parent);
    if (auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")))
        cancel->hide();
    dialog.exec();
}

} // namespace

SplitFinancialYearScreen::SplitFinancialYearScreen(CompanyContext &company, Actions actions, QWidget *parent)
    : QWidget(parent), m_company(company), m_actions(std::move(actions))
{
    // Esc leaves only while nothing is being read or written.
    new EscapeOverride(this, [this] {
        if (!m_busy && m_actions.close)
            m_actions.close();
    });
    setObjectName(QStringLiteral("splitFinancialYearScreen"));
    if (!m_actions.pickDate)
        m_actions.pickDate = [](QWidget *from, const QDate &current) { return pickDay(from, current); };
    if (!m_actions.ask)
        m_actions.ask = _ask;
    if (!m_actions.inform)
        m_actions.inform = _inform;
    m_date = financialYearStart(m_company.clock().now()).date();

    const CentredPage page = centredPage(this, QStringLiteral("Split Financial Year"),
                                         [this] {
                                             if (!m_busy && m_actions.close)
                                                 m_actions.close();
                                         },
                                         {640, 12});
    m_column = page.column;
    QVBoxLayout *body = page.body;

    const QString name = m_company.company().name;
    auto *intro =
        wrappedLabel(QStringLiteral("Starts a fresh financial year as its own company book. Every ledger, party and "
                                    "item balance in \"") +
                         name +
                         QStringLiteral("\" as of the date below carries forward as the new book's opening "
                                        "balance. \"") +
                         name +
                         QStringLiteral("\" itself keeps working exactly as it does now, fully editable, with "
                                        "nothing locked."),
                     m_column);
    intro->setObjectName(QStringLiteral("introText"));
    body->addWidget(intro);

    auto *dateCard = new ClickableCard(
        [this] {
            if (m_busy)
                return;
            if (const auto day = m_actions.pickDate(this, m_date))
                setSplitDate(*day);
        },
        m_column);
    dateCard->setObjectName(QStringLiteral("splitDateCard"));
    dateCard->setProperty("card", true);
    dateCard->setFocusPolicy(Qt::StrongFocus);
    auto *dateRow = new QHBoxLayout(dateCard);
    dateRow->setContentsMargins(12, 10, 12, 10);
    dateRow->setSpacing(12);
    auto *calendar = new QLabel(dateCard);
    calendar->setPixmap(glyphIcon(Glyph::calendar, palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    dateRow->addWidget(calendar);
    auto *dateTexts = new QVBoxLayout;
    dateTexts->setSpacing(2);
    auto *dateTitle = wrappedLabel(QStringLiteral("New financial year starts"), dateCard);
    QFont bold = dateTitle->font();
    bold.setWeight(QFont::DemiBold);
    dateTitle->setFont(bold);
    dateTexts->addWidget(dateTitle);
    m_dateText = wrappedLabel({}, dateCard, "secondary");
    m_dateText->setObjectName(QStringLiteral("splitDateText"));
    dateTexts->addWidget(m_dateText);
    dateRow->addLayout(dateTexts, 1);
    auto *chevron = new QLabel(dateCard);
    chevron->setPixmap(glyphIcon(Glyph::chevronRight, palette().color(QPalette::PlaceholderText), 20).pixmap(20, 20));
    dateRow->addWidget(chevron);
    body->addWidget(dateCard);

    body->addWidget(wrappedLabel(QStringLiteral("Invoice / voucher numbering in the new book"), m_column, "heading"));
    m_restart = new QRadioButton(QStringLiteral("Restart each series at 1"), m_column);
    m_restart->setObjectName(QStringLiteral("restartNumberingChoice"));
    m_restart->setChecked(true);
    body->addWidget(m_restart);
    body->addWidget(
        wrappedLabel(QStringLiteral("Standard practice — Sales, Purchase etc. each start fresh in the new book."),
                     m_column, "secondary"));
    m_continue = new QRadioButton(QStringLiteral("Continue from where this book left off"), m_column);
    m_continue->setObjectName(QStringLiteral("continueNumberingChoice"));
    body->addWidget(m_continue);
    body->addWidget(wrappedLabel(QStringLiteral("Numbers stay continuous across the split instead of resetting."),
                                 m_column, "secondary"));

    m_splitButton = new QPushButton(QStringLiteral("Split Financial Year"), m_column);
    m_splitButton->setObjectName(QStringLiteral("splitButton"));
    m_splitButton->setProperty("filled", true);
    setGlyphIcon(m_splitButton, Glyph::swap, 18, QPalette::ButtonText);
    connect(m_splitButton, &QPushButton::clicked, this, &SplitFinancialYearScreen::split);
    body->addWidget(m_splitButton, 0, Qt::AlignLeft);
    body->addStretch();

    setSplitDate(m_date);
    m_splitButton->setFocus();
}

void SplitFinancialYearScreen::setSplitDate(const QDate &date)
{
    m_date = date;
    m_dateText->setText(dmy(date) + QStringLiteral(" — \"") + financialYearLabel(QDateTime(date, QTime(0, 0))) +
                        QStringLiteral("\""));
}

void SplitFinancialYearScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_column->setEnabled(!busy);
    if (busy) {
        auto *fade = new QGraphicsOpacityEffect(m_column);
        fade->setOpacity(0.5);
        m_column->setGraphicsEffect(fade);
    } else {
        m_column->setGraphicsEffect(nullptr);
    }
}

void SplitFinancialYearScreen::split()
{
    if (m_busy)
        return;
    const CompanyInfo old = m_company.company();
    const QDateTime at(m_date, QTime(0, 0));
    const QString label = financialYearLabel(at);
    const QString newName = old.name + QStringLiteral(" (") + label + QLatin1Char(')');
    const QString question =
        QStringLiteral("This creates a new company, \"") + newName + QStringLiteral("\", starting ") + dmy(m_date) +
        QStringLiteral(". Every account, party and item balance as of that date carries forward as its opening "
                       "balance there.\n\n\"") +
        old.name +
        QStringLiteral("\" itself is not changed in any way — you can keep entering or correcting transactions in it "
                       "exactly as before.");
    const QPointer<SplitFinancialYearScreen> guard(this);
    if (!m_actions.ask(this, QStringLiteral("Split financial year?"), question, QStringLiteral("Cancel"),
                       QStringLiteral("Split")) ||
        !guard)
        return;
    setBusy(true);
    const bool restart = m_restart->isChecked();
    CompanyManager &companies = m_company.companies();
    QtConcurrent::run([&companies, label, restart, old, at] {
        SplitOutcome outcome;
        try {
            outcome.result = companies.splitFinancialYear(label, restart, old, at);
        } catch (const SplitNotStartedError &error) {
            outcome.started = false;
            outcome.error = QString::fromUtf8(error.what());
        } catch (...) {
            outcome.error = describeFailure(std::current_exception());
        }
        return outcome;
    }).then(this, [this, newName](const SplitOutcome &outcome) {
        const QPointer<SplitFinancialYearScreen> self(this);
        if (!outcome.result) {
            setBusy(false);
            QString text = outcome.error;
            if (outcome.started)
                text += QStringLiteral("\n\nNothing was created; the old book is unchanged.");
            m_actions.inform(this, QStringLiteral("Split failed"), text);
            return;
        }
        const FinancialYearSplitSummary &s = outcome.result->summary;
        const QString done = QStringLiteral("Carried forward:\n%1 accounts\n%2 parties\n%3 items\n\nOpen \"")
                                 .arg(s.accountsCarried)
                                 .arg(s.partiesCarried)
                                 .arg(s.itemsCarried) +
                             newName + QStringLiteral("\" now?");
        const bool open = m_actions.ask(this, QStringLiteral("Split complete"), done, QStringLiteral("Stay here"),
                                        QStringLiteral("Open it"));
        if (!self)
            return;
        if (open) {
            m_company.switchCompany(outcome.result->company);
            return;
        }
        setBusy(false);
        if (m_actions.close)
            m_actions.close();
    });
}

void SplitFinancialYearScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
