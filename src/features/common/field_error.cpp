/*
 * Adds a hidden error label to the form's layout and ties it to its field's edits.
 */
#include "features/common/field_error.h"

#include <QBoxLayout>
#include <QLineEdit>

FieldError::FieldError(QLineEdit *field, QBoxLayout *layout) : QLabel(field->parentWidget()), m_field(field)
{
    setObjectName(field->objectName() + QStringLiteral("Error"));
    setProperty("role", "error");
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::hide();
    layout->addWidget(this);
    // textEdited is sent for the user's edits and not for setText, so a value set by code leaves
    // the message standing.
    connect(field, &QLineEdit::textEdited, this, [this] { clear(); });
}

void FieldError::show(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

void FieldError::clear()
{
    show({});
}
