/*
 * Builds its labels in layers: the bold one starts from the wrapped one and that from the plain
 * one, so the plain-text format set once holds for all three.
 */
#include "features/common/labels.h"

#include <QLabel>

QLabel *plainLabel(const QString &objectName, QWidget *parent, const char *role)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    if (role)
        label->setProperty("role", role);
    return label;
}

QLabel *wrappedLabel(const QString &text, QWidget *parent, const char *role, const QString &objectName)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = wrappedLabel(text, parent, nullptr, objectName);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QString escapeAmpersands(QString text)
{
    // Qt draws a doubled ampersand as one literal character, so "R&D" is passed on as "R&&D".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
