#pragma once

#include <QLabel>

class QBoxLayout;
class QLineEdit;

// The message line under one field ("Name: 60 characters at most"). It is hidden while empty and clears
// itself as soon as the field is edited, so a mended fault never keeps its message.
class FieldError : public QLabel
{
public:
    // Adds the line to `layout` under `field`, named after it ("nameFieldError").
    FieldError(QLineEdit *field, QBoxLayout *layout);

    void show(const QString &text);
    void clear();
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};
