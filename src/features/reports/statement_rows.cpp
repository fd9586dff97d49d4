#include "features/reports/statement_rows.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

QLabel *makeSectionHeader(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(QStringLiteral("sectionHeader"), parent, "section");
    label->setText(text);
    QFont font = label->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setContentsMargins(16, 18, 16, 4);
    return label;
}

AmountRow::AmountRow(const QString &label, double amount, Options options, QWidget *parent)
    : QFrame(parent), m_bold(options.bold), m_onTap(std::move(options.onTap))
{
    setObjectName(QStringLiteral("amountRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = plainLabel(QStringLiteral("amountRowLabel"), this);
    m_label->setText(label);
    m_label->setWordWrap(true);
    texts->addWidget(m_label);
    if (options.sub) {
        auto *sub = plainLabel(QStringLiteral("amountRowSub"), this, "secondary");
        sub->setText(*options.sub);
        sub->setWordWrap(true);
        QFont small = sub->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        sub->setFont(small);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    m_amount = plainLabel(QStringLiteral("amountRowAmount"), this);
    m_amount->setText(inr(amount));
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_amount);
    if (m_bold) {
        for (QLabel *l : {m_label, m_amount}) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Open the ledger"));
    }
}

QString AmountRow::label() const { return m_label->text(); }
QString AmountRow::amountText() const { return m_amount->text(); }

void AmountRow::activate()
{
    if (m_onTap)
        m_onTap();
}

void AmountRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void AmountRow::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

StatusCard::StatusCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("statusCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(QStringLiteral("statusTitle"), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_subtitle = plainLabel(QStringLiteral("statusSubtitle"), this, "secondary");
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_amount = plainLabel(QStringLiteral("statusAmount"), this);
    QFont big = m_amount->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_amount->setFont(big);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_amount);
}

void StatusCard::setStatus(Tone tone, const QString &title, const QString &subtitle, const QString &amount)
{
    m_tone = tone;
    // Good news is a tinted card, bad news the alert frame, caution the banner.
    setProperty("card", tone == Tone::positive);
    setProperty("success", tone == Tone::positive);
    setProperty("alert", tone == Tone::negative);
    setProperty("banner", tone == Tone::caution);
    setProperty("tone", tone == Tone::positive ? "positive" : tone == Tone::negative ? "negative" : "caution");
    style()->unpolish(this);
    style()->polish(this);
    const ColorScheme &scheme = currentColorScheme();
    const QColor iconColor = tone == Tone::positive ? scheme.success : tone == Tone::negative ? scheme.error : scheme.onBanner;
    m_icon->setPixmap(glyphIcon(tone == Tone::positive ? Glyph::checkCircle : Glyph::warning, iconColor, 24).pixmap(24, 24));
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_amount->setText(amount);
    m_amount->setVisible(!amount.isEmpty());
    setVisible(true);
}

QString StatusCard::title() const { return m_title->text(); }
QString StatusCard::subtitle() const { return m_subtitle->text(); }
QString StatusCard::amount() const { return m_amount->text(); }

PdfPrintButton::PdfPrintButton(QString title, QString fileName, Build build, Open open, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_fileName(std::move(fileName)), m_build(std::move(build)),
      m_open(std::move(open))
{
    setObjectName(QStringLiteral("pdfPrintButton"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    m_button = new QToolButton(m_stack);
    m_button->setObjectName(QStringLiteral("pdfPrintToolButton"));
    m_button->setToolTip(QStringLiteral("Print / view PDF"));
    m_button->setAccessibleName(QStringLiteral("Print / view PDF"));
    setGlyphIcon(m_button, Glyph::printer, 20, QPalette::Text);
    m_stack->addWidget(m_button);
    auto *busy = new QWidget(m_stack);
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new Spinner(20, busy);
    spinner->setObjectName(QStringLiteral("pdfBusy"));
    busyRow->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    m_stack->setFixedSize(m_button->sizeHint().expandedTo(QSize(48, 48)));
    connect(m_button, &QToolButton::clicked, this, &PdfPrintButton::press);
}

void PdfPrintButton::setBusy(bool busy)
{
    m_busy = busy;
    m_stack->setCurrentIndex(busy ? 1 : 0);
}

void PdfPrintButton::press()
{
    if (m_busy)
        return;
    setBusy(true);
    QFuture<QByteArray> built;
    try {
        built = m_build();
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::buildPdf, error));
        setBusy(false);
        emit finished();
        return;
    }
    built
        .then(this,
              [this](const QByteArray &bytes) {
                  // The tab was left while the document was drawn: nothing opens.
                  QWidget *page = isVisible() && m_open ? m_open(m_title, bytes, m_fileName) : nullptr;
                  if (!page) {
                      setBusy(false);
                      emit finished();
                      return;
                  }
                  connect(page, &QObject::destroyed, this, [this] {
                      setBusy(false);
                      emit finished();
                  });
              })
        .onFailed(this, [this](const std::exception &error) {
            if (isVisible())
                showMessage(this, errorText(FailedAction::buildPdf, error));
            setBusy(false);
            emit finished();
        });
}
