/*
 * Builds a hint card that starts hidden and leaves its visibility to the watched settings. The
 * close button stores the very setting the watch reads, so the stored value keeps the card away
 * the next time the screen is built.
 */
#include "features/common/first_time_tip.h"

#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

FirstTimeTip::FirstTimeTip(AppDatabase &db, const QString &id, const QString &text, Glyph glyph, QWidget *parent)
    : QFrame(parent), m_db(db), m_key(QStringLiteral("tip_seen_") + id)
{
    setObjectName(QStringLiteral("firstTimeTip_") + id);
    setProperty("card", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 6, 10);
    layout->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(glyphIcon(glyph, palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("tipText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("tipCloseButton"));
    close->setToolTip(QStringLiteral("Got it"));
    close->setAccessibleName(QStringLiteral("Got it"));
    setGlyphIcon(close, Glyph::close, 18, QPalette::WindowText);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, &FirstTimeTip::dismiss);

    // Hidden until the first settings arrive, so a tip that was closed earlier does not flash up.
    hide();
    m_watch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        // Runs for each settings map the watch delivers and works both ways: "1" hides the card,
        // any other value shows it.
        setVisible(settings.value(m_key) != QLatin1String("1"));
    });
}

FirstTimeTip::~FirstTimeTip()
{
    // The watch's callback uses this object, so the watch is cancelled before the members go.
    m_watch.cancel();
}

void FirstTimeTip::dismiss()
{
    hide();
    // Nothing waits for the write: the watched settings keep the card hidden once it lands.
    onResult(
        saveSetting(m_db, m_key, QStringLiteral("1")), this, [] {},
        [this](std::exception_ptr error) {
            // The setting was not stored, so the card hidden above comes back and can be closed
            // again.
            show();
            showMessage(this, errorText(FailedAction::save, error));
        });
}
