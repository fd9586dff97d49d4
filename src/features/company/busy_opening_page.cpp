/*
 * Lays out the waiting page as one centred column with a busy bar and a button that calls the
 * `back` function given to the constructor. After construction only the reason changes, through
 * setReason, which also reserves the height its text needs. The page does no waiting or retrying
 * itself.
 */
#include "features/company/busy_opening_page.h"

#include "core/format/format.h"
#include "features/common/labels.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int _textWidth = 560;

} // namespace

BusyOpeningPage::BusyOpeningPage(const QString &companyName, std::function<void()> back, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("waitingForCompanyPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *heading = wrappedLabel(QStringLiteral("Waiting for \"%1\"").arg(clipForMessage(companyName)), this, "heading",
                                 QStringLiteral("waitingHeading"));
    heading->setAlignment(Qt::AlignCenter);
    // A wrapped label centred in a column takes the width of its hint: a fixed width keeps the text still.
    heading->setFixedWidth(_textWidth);
    m_reason = wrappedLabel({}, this, nullptr, QStringLiteral("waitingReason"));
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setFixedWidth(_textWidth);
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("waitingProgress"));
    // Equal minimum and maximum of 0 put the bar in its busy state, moving without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(320);
    bar->setAccessibleName(QStringLiteral("Waiting"));
    auto *line = wrappedLabel(QStringLiteral("It opens here by itself as soon as the books are free."), this,
                              "secondary", QStringLiteral("waitingLine"));
    line->setAlignment(Qt::AlignCenter);
    line->setFixedWidth(_textWidth);
    auto *backButton = new QPushButton(QStringLiteral("Back to companies"), this);
    backButton->setObjectName(QStringLiteral("backToCompaniesButton"));
    connect(backButton, &QPushButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    // Spare height is shared 1 to 2: of 300 px, 100 go above the column and 200 below, so it sits
    // a little over the middle.
    layout->addStretch(1);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(m_reason, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(backButton, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    // Set through setReason, not in the label's creation, so that the first text gets its minimum
    // height too.
    setReason(QStringLiteral("Another window is updating the books of this company."));
    backButton->setFocus();
}

void BusyOpeningPage::setReason(const QString &text)
{
    m_reason->setText(text);
    // Worked out anew for each text at the width the label is fixed to, so that a reason wrapping
    // onto more lines is not squeezed by the layout.
    m_reason->setMinimumHeight(m_reason->heightForWidth(_textWidth));
}

QString BusyOpeningPage::reason() const
{
    return m_reason->text();
}
