/*
 * Keeps the title and visibility of a warning card in step with a status object. The constructor
 * builds the labels once and then calls follow, which each later changed signal calls again. A
 * null status counts as no failure and leaves the card hidden.
 */
#include "features/common/daily_copy_notice.h"

#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "services/backup/daily_copy_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DailyCopyNotice::DailyCopyNotice(DailyCopyStatus *status, std::function<void()> open, QWidget *parent)
    : ClickableCard(open, parent), m_status(status)
{
    setObjectName(QStringLiteral("dailyCopyNotice"));
    setProperty("alert", true);
    // ClickableCard has already set the hand cursor, so a notice with nothing to open takes it
    // back. `open` is copied to the base rather than moved because it is tested here and again
    // below.
    if (!open)
        unsetCursor();
    else
        setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(makeGlyphLabel(Glyph::warning, currentColorScheme().error, 22, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(QStringLiteral("dailyCopyFailure"), this);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    texts->addWidget(m_title);
    texts->addWidget(wrappedLabel(QStringLiteral("It is tried again the next time this company is opened. The "
                                                 "copies made before are kept."),
                                  this));
    if (open) {
        auto *more = wrappedLabel(QStringLiteral("Open Backup & Restore"), this, nullptr,
                                  QStringLiteral("dailyCopyOpenBackups"));
        QPalette pal = more->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
        more->setPalette(pal);
        texts->addWidget(more);
    }
    row->addLayout(texts, 1);
    if (m_status)
        connect(m_status, &DailyCopyStatus::changed, this, &DailyCopyNotice::follow);
    // The signal tells only of later changes, while the status may hold a failure already. m_title
    // must exist by now.
    follow();
}

void DailyCopyNotice::follow()
{
    // True only with a live status, which lets the next line use m_status unchecked.
    const bool failed = m_status && m_status->failure();
    m_title->setText(failed ? m_status->failureText() : QString());
    // Shown with its parent; a notice without one must not become a window of its own.
    if (!failed || parentWidget())
        setHidden(!failed);
}
