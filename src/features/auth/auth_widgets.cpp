#include "features/auth/auth_widgets.h"

#include "features/common/icons.h"
#include "features/common/title_bar.h"
#include "services/auth/auth_service.h"

#include <QAction>
#include <QBoxLayout>
#include <QException>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace authui {

QLineEdit *makeField(QWidget *parent, const QString &objectName, const QString &placeholder, bool hidden)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QToolButton *addRevealButton(QLineEdit *field, std::initializer_list<QLineEdit *> alsoToggle)
{
    auto *button = new QToolButton(field->parentWidget());
    button->setObjectName(field->objectName() + QStringLiteral("Reveal"));
    button->setCheckable(true);
    button->setText(QStringLiteral("Show"));
    button->setToolTip(QStringLiteral("Show password"));
    std::vector<QLineEdit *> fields{field};
    fields.insert(fields.end(), alsoToggle.begin(), alsoToggle.end());
    QObject::connect(button, &QToolButton::toggled, button, [button, fields](bool shown) {
        for (QLineEdit *f : fields)
            f->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        button->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        button->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });
    return button;
}

QLabel *makeErrorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorLabel"));
    label->setWordWrap(true);
    label->setProperty("role", "error");
    label->hide();
    return label;
}

void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QLabel *makeSecondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", "secondary");
    label->setWordWrap(true);
    return label;
}

QLabel *makeHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", "heading");
    label->setWordWrap(true);
    return label;
}

void addLabelledField(QBoxLayout *layout, const QString &caption, QWidget *field, const QString &help)
{
    auto *label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    layout->addSpacing(6);
    layout->addWidget(label);
    layout->addWidget(field);
    if (!help.isEmpty()) {
        auto *helpLabel = makeSecondaryLabel(help, field->parentWidget());
        helpLabel->setObjectName(field->objectName() + QStringLiteral("Help"));
        layout->addWidget(helpLabel);
    }
}

QWidget *makeTitleBar(const QString &title, QWidget *parent, std::function<void()> onBack)
{
    auto *bar = new TitleBar(title, parent);
    if (onBack)
        bar->addBackButton(std::move(onBack));
    return bar;
}

QWidget *makeCentredColumn(QWidget *content, QWidget *parent, int maxWidth)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(24, 20, 24, 24);
    content->setParent(host);
    content->setMaximumWidth(maxWidth);
    row->addStretch();
    row->addWidget(content, 1);
    row->addStretch();
    scroll->setWidget(host);
    return scroll;
}

QColor errorColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128 ? QColor(0xFF, 0xB4, 0xAB)
                                                                       : QColor(0xB3, 0x26, 0x1E);
}

QIcon authIcon(AuthGlyph glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case AuthGlyph::lockReset:
        p.drawArc(QRectF(3, 3, 18, 18), 60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(16.5, 2.5), QPointF(16.8, 5.8), QPointF(13.5, 6.3)}));
        p.drawRoundedRect(QRectF(8.5, 11, 7, 5.5), 1, 1);
        p.drawArc(QRectF(10, 8, 4, 6), 0, 180 * 16);
        break;
    case AuthGlyph::info:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case AuthGlyph::checkCircle:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case AuthGlyph::personAdd:
        p.drawEllipse(QRectF(5, 4, 7, 7));
        p.drawArc(QRectF(2, 13, 13, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 8), QPointF(19, 14));
        p.drawLine(QPointF(16, 11), QPointF(22, 11));
        break;
    case AuthGlyph::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
        break;
    case AuthGlyph::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(16, 4), QPointF(4, 4), QPointF(4, 16), QPointF(5, 16)}));
        break;
    case AuthGlyph::warning:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20), QPointF(2, 20)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    p.end();
    return QIcon(pixmap);
}

QLabel *makeIconLabel(AuthGlyph glyph, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(authIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

ChoiceCard::ChoiceCard(const QString &objectName, const QString &title, const QString &subtitle, QWidget *parent)
    : QFrame(parent), m_radio(new QRadioButton(this))
{
    setObjectName(objectName);
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    const QColor accent = palette().color(QPalette::Highlight);
    setStyleSheet(QStringLiteral("QFrame[chosen=\"true\"] { background: rgba(%1, %2, %3, 40); border-color: %4; }")
                      .arg(accent.red())
                      .arg(accent.green())
                      .arg(accent.blue())
                      .arg(accent.name()));
    m_radio->setObjectName(objectName + QStringLiteral("Radio"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(m_radio, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(makeSecondaryLabel(subtitle, this));
    row->addLayout(texts, 1);
    connect(m_radio, &QRadioButton::toggled, this, [this](bool on) { setChosen(on); });
}

void ChoiceCard::setChosen(bool chosen)
{
    if (m_radio->isChecked() != chosen)
        m_radio->setChecked(chosen);
    if (property("chosen").toBool() == chosen)
        return;
    setProperty("chosen", chosen);
    style()->unpolish(this);
    style()->polish(this);
}

void ChoiceCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        m_radio->setChecked(true);
    QFrame::mouseReleaseEvent(event);
}

QString loginFailureText(auth::LoginFailure failure)
{
    switch (failure) {
    case auth::LoginFailure::unknownUser:
        return QStringLiteral("No account with that user ID");
    case auth::LoginFailure::wrongPassword:
        return QStringLiteral("Wrong password");
    case auth::LoginFailure::disabled:
        break;
    }
    return QStringLiteral("This account has been disabled. Ask the owner to re-enable it.");
}

QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? failureText(wrapped.exception()) : QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace authui
