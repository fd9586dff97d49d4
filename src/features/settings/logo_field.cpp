/*
 * Shows the stored logo with its buttons and writes a new or removed logo straight to the
 * database. The constructor builds the box and both buttons, then calls refresh(), which reads the
 * logo back and sets the picture and button texts from the result. Uploading and removing both end
 * in write(), which calls refresh() again after a successful save, so the box shows what the
 * database holds and not what the user picked. A failed save leaves the box as it was.
 */
#include "features/settings/logo_field.h"

#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/settings/profile_parts.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In bytes: 1024 * 1024 = 1,048,576. The check in upload() uses `>`, so a file of exactly this
// size is accepted and one byte more is refused.
constexpr qint64 kLogoLimit = 1024 * 1024;

} // namespace

LogoField::LogoField(AppDatabase &db, Choose choose, QWidget *parent)
    : QFrame(parent), m_db(db), m_choose(std::move(choose))
{
    setObjectName(QStringLiteral("logoCard"));
    setProperty("card", true);
    auto *logoRow = new QHBoxLayout(this);
    logoRow->setContentsMargins(12, 12, 12, 12);
    logoRow->setSpacing(16);
    m_box = new QLabel(this);
    m_box->setObjectName(QStringLiteral("logoBox"));
    m_box->setFixedSize(84, 84);
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setProperty("card", true);
    m_box->setStyleSheet(QStringLiteral("QLabel#logoBox { border: 1px solid palette(mid); border-radius: 8px; }"));
    logoRow->addWidget(m_box, 0, Qt::AlignTop);
    auto *logoColumn = new QVBoxLayout;
    auto *logoNote =
        wrappedLabel(QStringLiteral("Printed at the top of every invoice, purchase bill and receipt. PNG or JPEG, "
                                    "under 1 MB. A wide image works best — it is placed beside your business "
                                    "name."),
                     this, "secondary");
    logoNote->setFont(profileui::smallPrint(logoNote));
    logoColumn->addWidget(logoNote);
    auto *logoButtons = new QHBoxLayout;
    m_upload = new QPushButton(QStringLiteral("Upload logo"), this);
    m_upload->setObjectName(QStringLiteral("uploadLogoButton"));
    m_upload->setAutoDefault(false);
    setGlyphIcon(m_upload, Glyph::fileImport, 18);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removeLogoButton"));
    m_remove->setProperty("flat", true);
    m_remove->setAutoDefault(false);
    setGlyphIcon(m_remove, Glyph::remove, 18);
    logoButtons->addWidget(m_upload);
    logoButtons->addWidget(m_remove);
    logoButtons->addStretch();
    logoColumn->addLayout(logoButtons);
    logoRow->addLayout(logoColumn, 1);
    connect(m_upload, &QPushButton::clicked, this, &LogoField::upload);
    connect(m_remove, &QPushButton::clicked, this, &LogoField::remove);
    refresh();
}

void LogoField::refresh()
{
    // Clears the old picture first, so it does not stand in the box as current while the read is
    // running.
    m_box->setPixmap(QPixmap());
    onResult(
        readLogo(m_db), this,
        [this](const std::optional<QByteArray> &bytes) {
            // Set before the bytes are decoded: a stored logo that cannot be decoded still counts
            // as one, so "Remove" stays available to get rid of it.
            m_hasLogo = bytes.has_value();
            m_upload->setText(m_hasLogo ? QStringLiteral("Replace") : QStringLiteral("Upload logo"));
            m_remove->setVisible(m_hasLogo);
            const QColor grey = palette().color(QPalette::PlaceholderText);
            if (!bytes) {
                m_box->setPixmap(glyphIcon(Glyph::box, grey, 32).pixmap(32, 32));
                return;
            }
            QPixmap logo;
            if (!logo.loadFromData(*bytes))
                m_box->setPixmap(glyphIcon(Glyph::warning, grey, 32).pixmap(32, 32));
            else
                m_box->setPixmap(logo.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        },
        [this](std::exception_ptr) {
            // A failed read says nothing about whether a logo exists, so the buttons and
            // `m_hasLogo` keep their earlier state.
            m_box->setPixmap(
                glyphIcon(Glyph::warning, palette().color(QPalette::PlaceholderText), 32).pixmap(32, 32));
        });
}

void LogoField::upload()
{
    const auto file = m_choose(this);
    if (!file)
        return;
    if (!file->isImage()) {
        showMessage(this, QStringLiteral("Choose a PNG or JPEG image"), 4000);
        return;
    }
    // Checked on the size that came with the picked file, before readAll() would bring the whole
    // file into memory.
    if (file->size > kLogoLimit) {
        showMessage(
            this, QStringLiteral("That image is ") + file->sizeText() + QStringLiteral(". Please use one under 1 MB."),
            4000);
        return;
    }
    QFile input(file->path);
    if (!input.open(QIODevice::ReadOnly)) {
        showMessage(this, QStringLiteral("Could not save: the file could not be read"), 4000);
        return;
    }
    write(input.readAll(), QStringLiteral("Logo saved"));
}

void LogoField::remove()
{
    // An empty optional means "no logo" to write(), so removal takes the same path as saving.
    write(std::nullopt, QStringLiteral("Logo removed"));
}

void LogoField::write(const std::optional<QByteArray> &bytes, const QString &done)
{
    onResult(
        saveLogo(m_db, bytes), this,
        [this, done] {
            refresh();
            showMessage(this, done, 4000);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error), 4000); });
}
