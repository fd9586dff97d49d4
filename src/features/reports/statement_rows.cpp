/*
 * Builds the widgets a statement is made of: section titles, amount rows, the status card and the
 * PDF button. The three classes keep their state and pointers to their child widgets in a Parts
 * struct, while Qt's parent tree owns the children. A row's click and keys both end in activate().
 * The PDF button goes from press() through an asynchronous build to a preview page, and stays busy
 * until that page is destroyed or the attempt ends without one.
 */
#include "features/reports/statement_rows.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The text is shown as given: capitals are up to the caller, only weight and letter spacing are
// set here.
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

// An empty onTap marks a row that can't be tapped; isTappable, the cursor, keyboard focus and key
// handling all follow from it.
struct AmountRow::Parts
{
    bool bold;
    QLabel *label{};
    QLabel *amount{};
    std::function<void()> onTap;
};

AmountRow::AmountRow(const QString &label, double amount, Options options, QWidget *parent)
    : QFrame(parent), m(new Parts{.bold = options.bold, .onTap = std::move(options.onTap)})
{
    setObjectName(QStringLiteral("amountRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m->label = plainLabel(QStringLiteral("amountRowLabel"), this);
    m->label->setText(label);
    m->label->setWordWrap(true);
    texts->addWidget(m->label);
    if (options.sub) {
        auto *sub = plainLabel(QStringLiteral("amountRowSub"), this, "secondary");
        sub->setText(*options.sub);
        sub->setWordWrap(true);
        // The second line is a tenth smaller than its own font: 10 points become 9.
        QFont small = sub->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        sub->setFont(small);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    m->amount = plainLabel(QStringLiteral("amountRowAmount"), this);
    m->amount->setText(inr(amount));
    m->amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m->amount);
    if (m->bold) {
        for (QLabel *l : {m->label, m->amount}) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
    }
    // The action was moved out of `options` in the initialiser list, so it has to be tested in
    // `m`.
    if (m->onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Open the ledger"));
    }
}

// Defined here because the unique_ptr needs the complete Parts to delete it. The body runs while
// `m` is still alive; the members go after it and the QFrame base last.
AmountRow::~AmountRow()
{
    deleteChildrenFirst(this);
}

QString AmountRow::label() const { return m->label->text(); }
QString AmountRow::amountText() const { return m->amount->text(); }

void AmountRow::activate()
{
    if (m->onTap)
        m->onTap();
}

void AmountRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Both the position and rect() are in the row's own coordinates. Dragging off the row before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void AmountRow::keyPressEvent(QKeyEvent *event)
{
    // A row without an action leaves these keys to the base class, so a parent widget can still
    // use them.
    if (m->onTap &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

struct StatusCard::Parts
{
    Tone tone = Tone::positive;
    QLabel *icon{};
    QLabel *title{};
    QLabel *subtitle{};
    QLabel *amount{};
};

StatusCard::StatusCard(QWidget *parent) : QFrame(parent), m(new Parts{})
{
    setObjectName(QStringLiteral("statusCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m->icon = new QLabel(this);
    m->icon->setObjectName(QStringLiteral("statusIcon"));
    row->addWidget(m->icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m->title = plainLabel(QStringLiteral("statusTitle"), this);
    QFont bold = m->title->font();
    bold.setBold(true);
    m->title->setFont(bold);
    m->subtitle = plainLabel(QStringLiteral("statusSubtitle"), this, "secondary");
    m->subtitle->setWordWrap(true);
    texts->addWidget(m->title);
    texts->addWidget(m->subtitle);
    row->addLayout(texts, 1);
    m->amount = plainLabel(QStringLiteral("statusAmount"), this);
    QFont big = m->amount->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m->amount->setFont(big);
    m->amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m->amount);
}

StatusCard::~StatusCard()
{
    deleteChildrenFirst(this);
}

void StatusCard::setStatus(Tone tone, const QString &title, const QString &subtitle, const QString &amount)
{
    // Exactly one of the "card", "alert" and "banner" properties is true after this, and "success"
    // goes along with "card". A caution sets "banner" alone, clearing whatever an earlier tone
    // left.
    m->tone = tone;
    // Good news is a tinted card, bad news the alert frame, caution the banner.
    setProperty("card", tone == Tone::positive);
    setProperty("success", tone == Tone::positive);
    setProperty("alert", tone == Tone::negative);
    setProperty("banner", tone == Tone::caution);
    setProperty("tone", tone == Tone::positive ? "positive" : tone == Tone::negative ? "negative" : "caution");
    // A style sheet matches properties when a widget is polished, so the card is polished anew
    // after they change; without this it would keep the look of its previous tone.
    style()->unpolish(this);
    style()->polish(this);
    const ColorScheme &scheme = currentColorScheme();
    // The colour is drawn into the pixmap, so it is the scheme current at this call that counts.
    const QColor iconColor = tone == Tone::positive ? scheme.success : tone == Tone::negative ? scheme.error : scheme.onBanner;
    m->icon->setPixmap(
        glyphIcon(tone == Tone::positive ? Glyph::checkCircle : Glyph::warning, iconColor, 24).pixmap(24, 24));
    m->title->setText(title);
    m->subtitle->setText(subtitle);
    // Empty texts hide their labels, so a status without an amount or second line leaves no blank
    // space for it.
    m->subtitle->setVisible(!subtitle.isEmpty());
    m->amount->setText(amount);
    m->amount->setVisible(!amount.isEmpty());
    // An owner may keep the card hidden until there is something to report; each status brings it
    // back.
    setVisible(true);
}

QString StatusCard::title() const { return m->title->text(); }
QString StatusCard::subtitle() const { return m->subtitle->text(); }
QString StatusCard::amount() const { return m->amount->text(); }

struct PdfPrintButton::Parts
{
    QString title;
    QString fileName;
    Build build;
    Open open;
    bool busy = false;
    QStackedWidget *stack{};
    QToolButton *button{};
};

PdfPrintButton::PdfPrintButton(QString title, QString fileName, Build build, Open open, QWidget *parent)
    : QWidget(parent), m(new Parts{.title = std::move(title),
                                   .fileName = std::move(fileName),
                                   .build = std::move(build),
                                   .open = std::move(open)})
{
    setObjectName(QStringLiteral("pdfPrintButton"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m->stack = new QStackedWidget(this);
    outer->addWidget(m->stack);
    m->button = new QToolButton(m->stack);
    m->button->setObjectName(QStringLiteral("pdfPrintToolButton"));
    m->button->setToolTip(QStringLiteral("Print / view PDF"));
    m->button->setAccessibleName(QStringLiteral("Print / view PDF"));
    setGlyphIcon(m->button, Glyph::printer, 20, QPalette::Text);
    m->stack->addWidget(m->button);
    auto *busy = new QWidget(m->stack);
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new Spinner(20, busy);
    spinner->setObjectName(QStringLiteral("pdfBusy"));
    busyRow->addWidget(spinner, 0, Qt::AlignCenter);
    m->stack->addWidget(busy);
    // A fixed size for both faces keeps the surroundings still when the ring replaces the button.
    // Each side is at least 48: a hint of 30 by 60 gives 48 by 60.
    m->stack->setFixedSize(m->button->sizeHint().expandedTo(QSize(48, 48)));
    connect(m->button, &QToolButton::clicked, this, &PdfPrintButton::press);
}

PdfPrintButton::~PdfPrintButton()
{
    deleteChildrenFirst(this);
}

void PdfPrintButton::setBusy(bool busy)
{
    m->busy = busy;
    // The indexes follow the order in which the constructor filled the stack: 0 is the button, 1
    // the ring.
    m->stack->setCurrentIndex(busy ? 1 : 0);
}

// Each press that gets past the busy check ends in one finished(), whether the build fails,
// nothing opens or the preview closes. Busy is cleared before the signal, so a slot connected to
// it may press again.
void PdfPrintButton::press()
{
    if (m->busy)
        return;
    setBusy(true);
    QFuture<QByteArray> built;
    // Covers a build that fails before it returns a future, including an empty `build`, which
    // throws std::bad_function_call. Later failures arrive through the error handler below.
    try {
        built = m->build();
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::buildPdf, error));
        setBusy(false);
        emit finished();
        return;
    }
    onResult(
        built, this,
        [this](const QByteArray &bytes) {
            // The tab was left while the document was drawn: nothing opens.
            QWidget *page = isVisible() && m->open ? m->open(m->title, bytes, m->fileName) : nullptr;
            if (!page) {
                setBusy(false);
                emit finished();
                return;
            }
            // The end of the preview is the page's destruction: one that is merely hidden keeps
            // the button busy. With `this` as context, the connection vanishes if the button goes
            // first.
            connect(page, &QObject::destroyed, this, [this] {
                setBusy(false);
                emit finished();
            });
        },
        [this](std::exception_ptr error) {
            // With the tab left, a failure passes without a message, but the button is still freed
            // for the next press.
            if (isVisible())
                showMessage(this, errorText(FailedAction::buildPdf, error));
            setBusy(false);
            emit finished();
        });
}

bool PdfPrintButton::isBusy() const { return m->busy; }
StatusCard::Tone StatusCard::tone() const { return m->tone; }
bool AmountRow::isBold() const { return m->bold; }
bool AmountRow::isTappable() const { return static_cast<bool>(m->onTap); }
