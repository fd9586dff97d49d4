/*
 * Shows the two ways a trial balance row can be displayed and saves the one picked. Everything on
 * screen goes through showOptions(), whether it comes from a click, from the settings watch or
 * from undoing a failed save. A click is shown first and saved afterwards, so the sheet can
 * briefly be ahead of the stored setting.
 */
#include "features/reports/trial_balance_display_settings_sheet.h"
#include "features/common/screen_parts.h"

#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/reports/report_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

struct TrialBalanceDisplaySettingsSheet::Parts
{
    AppDatabase &db;
    TrialBalanceDisplayOptions options{};
    // Kept in Parts so that the watch handle lives as long as the sheet.
    sql::WatchHandle watch{};
    QPushButton *closing{};
    QPushButton *transactions{};
    QLabel *description{};
};

TrialBalanceDisplaySettingsSheet::TrialBalanceDisplaySettingsSheet(AppDatabase &db, QWidget *parent)
    : QDialog(parent), m(new Parts{.db = db})
{
    setObjectName(QStringLiteral("trialBalanceDisplaySheet"));
    setWindowTitle(QStringLiteral("Configure"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(8);
    auto *title = plainLabel(QStringLiteral("sheetTitle"), this);
    title->setText(QStringLiteral("Configure"));
    QFont titleFont = title->font();
    // Scales the title in proportion to the inherited font, by 16/12: 9 points become 12.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 16.0 / 12.0);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto *hint = plainLabel(QStringLiteral("sheetHint"), this, "secondary");
    hint->setText(QStringLiteral("How each ledger row is shown."));
    layout->addWidget(hint);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    m->closing = reportparts::segment(QStringLiteral("Closing balance"), QStringLiteral("closingBalanceSegment"), group,
                                      segments, this);
    m->transactions = reportparts::segment(QStringLiteral("Transactions"), QStringLiteral("transactionsSegment"), group,
                                           segments, this);
    segments->addStretch(1);
    layout->addLayout(segments);
    m->description = plainLabel(QStringLiteral("sheetDescription"), this, "secondary");
    m->description->setWordWrap(true);
    layout->addWidget(m->description);
    // Connected to clicked, which setChecked() does not emit. With toggled, each update from the
    // settings watch would save the setting again.
    connect(m->closing, &QPushButton::clicked, this, [this] { choose(false); });
    connect(m->transactions, &QPushButton::clicked, this, [this] { choose(true); });

    // Gives the segments and the description a definite state from the defaults, without waiting
    // for the watch to deliver the stored settings.
    showOptions(m->options);
    m->watch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        showOptions(TrialBalanceDisplayOptions::fromSettings(settings));
    });
}

TrialBalanceDisplaySettingsSheet::~TrialBalanceDisplaySettingsSheet()
{
    deleteChildrenFirst(this);
}

QString TrialBalanceDisplaySettingsSheet::description() const
{
    return m->description->text();
}

void TrialBalanceDisplaySettingsSheet::showOptions(const TrialBalanceDisplayOptions &options)
{
    m->options = options;
    // In an exclusive group the checked button cannot be unchecked directly; checking the other
    // one does it. Both calls are made so that either direction works.
    m->closing->setChecked(!options.showTransactions);
    m->transactions->setChecked(options.showTransactions);
    // Read back from the buttons, so this must follow both setChecked() calls.
    for (QPushButton *b : {m->closing, m->transactions})
        b->setProperty("filled", b->isChecked());
    // A style sheet does not look at a changed dynamic property by itself; unpolishing and
    // polishing again makes "filled" take effect.
    for (QPushButton *b : {m->closing, m->transactions}) {
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    m->description->setText(
        options.showTransactions
            ? QStringLiteral("Shows Opening, Transaction and Closing balances for every ledger, each as its own "
                             "Debit/Credit pair.")
            : QStringLiteral(
                  "Shows one figure per ledger \u2014 its closing balance, on whichever side it actually sits."));
}

void TrialBalanceDisplaySettingsSheet::choose(bool showTransactions)
{
    // Shown at once; the settings watch confirms it, or the previous choice comes back on failure.
    const TrialBalanceDisplayOptions previous = m->options;
    showOptions({.showTransactions = showTransactions});
    // Success needs no handler, as the choice is already on screen. The failure handler holds its
    // own copy of the previous options, because showOptions() has overwritten the stored ones by
    // then.
    onResult(
        saveSetting(m->db, TrialBalanceDisplayOptions::kShowTransactionsKey,
                    showTransactions ? QStringLiteral("1") : QStringLiteral("0")),
        this, [] {},
        [this, previous](std::exception_ptr error) {
            showOptions(previous);
            const QString message = errorText(FailedAction::save, error);
            // Shown on the parent where there is one, so the message is not tied to a sheet the
            // user may be closing.
            showMessage(parentWidget() ? parentWidget() : this, message);
            emit saveFailed(message);
        });
}

// The returned pointer dangles once the sheet is closed. A caller that keeps it should hold it in
// a QPointer, as the trial balance tab does.
TrialBalanceDisplaySettingsSheet *showTrialBalanceDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    auto *sheet = new TrialBalanceDisplaySettingsSheet(db, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The choice on screen, which may still be on its way to the settings.
bool TrialBalanceDisplaySettingsSheet::showsTransactions() const { return m->options.showTransactions; }
