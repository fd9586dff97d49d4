/*
 * Makes the small parts that login forms are put together from, and sorts the auth service's
 * refusals into texts and fields. The makers give each widget its parent, so Qt owns it, and leave
 * most of the placing to the caller's layout. Looks are not set by colour but by dynamic
 * properties such as "role" and "chosen", which style sheets select on. ChoiceCard keeps its radio
 * button and its tint in agreement whichever of the two is changed first.
 */
#include "features/auth/auth_widgets.h"

#include "services/auth/auth_service.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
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

// The row comes back without a parent, so the caller must add it to a layout. Only a toggle sets
// the echo mode, so the fields should arrive hidden to agree with the button's first text, "Show".
QHBoxLayout *withRevealButton(QLineEdit *field, std::initializer_list<QLineEdit *> alsoToggle)
{
    auto *button = new QToolButton(field->parentWidget());
    button->setObjectName(field->objectName() + QStringLiteral("Reveal"));
    button->setCheckable(true);
    button->setText(QStringLiteral("Show"));
    button->setToolTip(QStringLiteral("Show password"));
    // The array behind an initializer_list does not outlive the call, so the handler keeps its own
    // copy of the pointers. The fields themselves must exist for as long as the button can be
    // toggled.
    std::vector<QLineEdit *> fields{field};
    fields.insert(fields.end(), alsoToggle.begin(), alsoToggle.end());
    QObject::connect(button, &QToolButton::toggled, button, [button, fields](bool shown) {
        for (QLineEdit *f : fields)
            f->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        button->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        button->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });
    auto *row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(button);
    return row;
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

// Passing an empty text hides the label, which is how callers clear an earlier error. Plain format
// shows a character such as < as it is instead of reading it as markup.
void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setVisible(!text.isEmpty());
}

QLabel *makeSecondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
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

// The field needs its parent and object name before this call: the labels go to that parent, and
// the help line's name is built from the field's, as in userIdField and userIdFieldHelp.
void addLabelledField(QBoxLayout *layout, const QString &caption, QWidget *field, const QString &help)
{
    auto *label = new QLabel(caption, field->parentWidget());
    label->setTextFormat(Qt::PlainText);
    // Ties the caption to the field, so that screen readers can name the field by it.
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

ChoiceCard::ChoiceCard(const QString &objectName, const QString &title, const QString &subtitle, QWidget *parent)
    : QFrame(parent), m_radio(new QRadioButton(this))
{
    setObjectName(objectName);
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    const QColor accent = palette().color(QPalette::Highlight);
    // The rule applies only while the "chosen" property is true, which setChosen() looks after. An
    // alpha of 40 out of 255 lets about 16 percent of the accent through.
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
    titleLabel->setTextFormat(Qt::PlainText);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(makeSecondaryLabel(subtitle, this));
    row->addLayout(texts, 1);
    connect(m_radio, &QRadioButton::toggled, this, [this](bool on) { setChosen(on); });
}

// The radio and this method call each other, and the two checks end the loop. With the card off,
// setChosen(true) checks the radio, whose signal enters here again; that inner call finds the
// radio right, sets the property and restyles. Back in the outer call the property already
// matches, so the restyling happens once.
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

// A click only switches a card on. Each radio has its own card as parent, and Qt's automatic
// exclusion works among siblings, so it does not switch the other cards off; radio() lets the
// caller group them.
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
    // Shares the last return, which also answers for a value outside the enum.
    case auth::LoginFailure::disabled:
        break;
    }
    return QStringLiteral("This account has been disabled. Ask the owner to re-enable it.");
}

// The opening words are the only clue to the field, and case counts. A refusal reworded in the
// auth service so that it starts differently falls through to none, while one starting with
// "Passwords" still counts as password.
MessageField fieldOfMessage(const QString &message)
{
    if (message.startsWith(QLatin1String("User ID")) || message.startsWith(QLatin1String("That user ID")) ||
        message.startsWith(QLatin1String("Use only letters")))
        return MessageField::userId;
    if (message.startsWith(QLatin1String("Password")))
        return MessageField::password;
    if (message.startsWith(QLatin1String("Name")))
        return MessageField::name;
    return MessageField::none;
}

} // namespace authui
