/*
 * Shows a voucher's attachments and lets them be opened or removed. A database watch feeds
 * display(), which stores the rows and rebuilds one widget line for each; the buttons carry only
 * an index into those stored rows. Removing never edits the list directly: it deletes the file and
 * the record, and the watch brings the new rows. Problems are reported in a line inside the sheet
 * that a timer hides again.
 */
#include "features/vouchers/attachments_sheet.h"

#include "core/platform/share_sheet.h"
#include "core/vouchers/records.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/backup/backup_service.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a name containing something like <b> from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    return label;
}

bool askRemove(QWidget *parent, const QString &originalName)
{
    return confirm(parent, QStringLiteral("Remove attachment?"),
                   originalName +
                       QStringLiteral(" will be deleted from this device. The purchase entry itself is not affected."),
                   QStringLiteral("Remove"), true);
}

} // namespace

// An empty `confirmRemove` falls back to the askRemove() dialog, so m_confirmRemove can be called
// without a check.
AttachmentsSheet::AttachmentsSheet(AppDatabase &db, AttachmentStore store, ShareSheet &share, int64_t voucherId,
                                   QWidget *parent, ConfirmRemove confirmRemove)
    : QDialog(parent), m_db(db), m_store(std::move(store)), m_share(share),
      m_confirmRemove(confirmRemove ? std::move(confirmRemove) : ConfirmRemove(askRemove))
{
    setObjectName(QStringLiteral("attachmentsSheet"));
    setWindowTitle(QStringLiteral("Attached files"));
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(glyphIcon(Glyph::fileImport, palette().color(QPalette::Highlight), 24).pixmap(24, 24));
    head->addWidget(icon);
    auto *titles = new QVBoxLayout;
    QLabel *title = plainLabel(QStringLiteral("Attached files"), this, QStringLiteral("attachmentsTitle"));
    title->setProperty("role", "heading");
    titles->addWidget(title);
    QLabel *subtitle = plainLabel(QStringLiteral("Click to open or share"), this, QStringLiteral("attachmentsSubtitle"));
    subtitle->setProperty("role", "secondary");
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    m_empty = plainLabel(QStringLiteral("Nothing attached to this voucher"), this, QStringLiteral("attachmentsEmpty"));
    // Hidden until the first rows arrive, so the sheet does not claim to be empty while they are
    // still loading.
    m_empty->setVisible(false);
    layout->addWidget(m_empty);
    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    layout->addLayout(m_list);
    m_message = plainLabel({}, this, QStringLiteral("attachmentsMessage"));
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    layout->addWidget(m_message);
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &QTimer::timeout, m_message, [this] { m_message->setVisible(false); });

    // Started last because display() uses the list layout and the empty label built above.
    m_watch = watchAttachments(db, this, voucherId, [this](const std::vector<Attachment> &rows) { display(rows); });
}

void AttachmentsSheet::display(const std::vector<Attachment> &rows)
{
    // Rows and buttons are replaced together, which keeps every captured index valid for m_rows.
    m_rows = rows;
    clearLayoutItems(m_list);
    m_empty->setVisible(rows.empty());
    // A fixed locale keeps month names in English whatever the system language, as in "05 Mar
    // 2024".
    const QLocale english(QLocale::English);
    for (int i = 0; i < int(rows.size()); ++i) {
        const Attachment &a = rows[size_t(i)];
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("attachmentRow_%1").arg(i));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        // Either sign is enough: "BILL.PDF" with an empty MIME type still counts as a PDF.
        const bool pdf = a.mimeType.contains(u"pdf") || a.originalName.endsWith(u".pdf", Qt::CaseInsensitive);
        auto *openButton = new QToolButton(row);
        openButton->setObjectName(QStringLiteral("attachmentOpen_%1").arg(i));
        openButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        openButton->setAutoRaise(true);
        QString name = a.originalName;
        // A single & in button text marks a shortcut key, so "A&B.pdf" is passed as "A&&B.pdf" to
        // show correctly. The replacement works in place, hence the copy of the name.
        openButton->setText(name.replace(u'&', QStringLiteral("&&")) + u'\n' + BackupService::formatSize(a.sizeBytes) +
                            QStringLiteral(" · added ") + english.toString(a.createdAt.date(), QStringLiteral("dd MMM yyyy")));
        openButton->setIcon(glyphIcon(pdf ? Glyph::receipt : Glyph::notebook, palette().color(QPalette::Highlight), 24));
        openButton->setProperty("pdf", pdf);
        connect(openButton, &QToolButton::clicked, this, [this, i] { openRow(i); });
        h->addWidget(openButton, 1);
        auto *removeButton = new QToolButton(row);
        removeButton->setObjectName(QStringLiteral("attachmentRemove_%1").arg(i));
        removeButton->setToolTip(QStringLiteral("Remove"));
        removeButton->setAutoRaise(true);
        setGlyphIcon(removeButton, Glyph::remove, 20, QPalette::ButtonText);
        connect(removeButton, &QToolButton::clicked, this, [this, i] { removeRow(i); });
        h->addWidget(removeButton);
        m_list->addWidget(row);
    }
}

void AttachmentsSheet::openRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const Attachment &a = m_rows[size_t(row)];
    std::optional<QString> path;
    // A throwing lookup leaves `path` empty and so ends in the same message as a file missing from
    // disk.
    try {
        path = m_store.fileFor(a.storedName);
    } catch (const std::exception &) {
    }
    if (!path || !QFileInfo(*path).isFile()) {
        say(QStringLiteral("That file is not on this device. Attachments are not part of a database backup."), 5000);
        return;
    }
    if (!m_share.shareFiles({*path}, a.originalName))
        say(QStringLiteral("Could not open that file"), 4000);
}

void AttachmentsSheet::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Copied, not referenced: the confirmation can let events run, and a watch update during it
    // would replace m_rows.
    const Attachment a = m_rows[size_t(row)];
    if (!m_confirmRemove(this, a.originalName))
        return;
    // The file goes first. If that throws, the record is kept, so the row stays listed and removal
    // can be tried again.
    try {
        m_store.remove(a.storedName);
    } catch (const std::exception &) {
        say(QStringLiteral("Could not remove that file"), 4000);
        return;
    }
    // Nothing to do on success, since the watch redraws the list.
    onResult(
        removeAttachment(m_db, a.id), this, [] {},
        [this](std::exception_ptr error) { say(errorText(FailedAction::remove, error), 4000); });
}

QString AttachmentsSheet::message() const
{
    // isVisible() is also false while the sheet itself is not shown, so the result is empty then
    // too.
    return m_message->isVisible() ? m_message->text() : QString();
}

void AttachmentsSheet::say(const QString &text, int ms)
{
    m_message->setText(text);
    m_message->setVisible(true);
    // Restarting the timer gives each message its full time: one for 5000 ms followed 3000 ms
    // later by one for 4000 ms hides at 7000, not 5000.
    m_messageTimer->start(ms);
}

void showAttachments(QWidget *parent, AppDatabase &db, const AttachmentStore &store, ShareSheet &share,
                     int64_t voucherId)
{
    // The sheet lives on the stack and exec() blocks until it closes, so `db` and `share` need
    // only outlast this call; the store is copied.
    AttachmentsSheet sheet(db, store, share, voucherId, parent);
    sheet.exec();
}
