#pragma once

#include "features/common/future_failure.h"

#include <QColor>
#include <QFrame>
#include <QFuture>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace auth {
enum class LoginFailure;
}

// Small pieces shared by the sign-in, first-run, password, user and reset screens.
namespace authui {

QLineEdit *makeField(QWidget *parent, const QString &objectName, const QString &placeholder, bool hidden = false);
// A row of a hidden field and an eye button after it; toggling the button shows or hides the text of every field
// given.
QHBoxLayout *withRevealButton(QLineEdit *field, std::initializer_list<QLineEdit *> alsoToggle = {});
QLabel *makeErrorLabel(QWidget *parent);
void showError(QLabel *label, const QString &text);
// A caption above the field and, when given, a help line under it.
void addLabelledField(QBoxLayout *layout, const QString &caption, QWidget *field, const QString &help = {});
QLabel *makeSecondaryLabel(const QString &text, QWidget *parent);
QLabel *makeHeading(const QString &text, QWidget *parent);
// A card with a radio mark, a title and a line under it; clicking anywhere on it chooses it, and the
// chosen card is tinted with the accent colour.
class ChoiceCard : public QFrame
{
public:
    ChoiceCard(const QString &objectName, const QString &title, const QString &subtitle, QWidget *parent);
    QRadioButton *radio() const { return m_radio; }
    void setChosen(bool chosen);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRadioButton *m_radio;
};

// What the sign-in screens say for a refused sign-in.
QString loginFailureText(auth::LoginFailure failure);

// Which field a refusal of the auth service speaks of, so the screen shows it under that field.
enum class MessageField
{
    none,
    name,
    userId,
    password,
};
MessageField fieldOfMessage(const QString &message);

} // namespace authui
