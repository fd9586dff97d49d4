#include "features/accounts/entry_form_parts.h"

#include "core/format/format.h"
#include "features/common/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel *makeFieldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

QWidget *makeRupeeField(QLineEdit *&field, const QString &objectName, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *sign = new QLabel(QStringLiteral("₹"), row);
    sign->setProperty("role", "secondary");
    layout->addWidget(sign);
    field = new QLineEdit(row);
    field->setObjectName(objectName);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(field, 1);
    return row;
}

QPushButton *makeDateButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Change the date"));
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::calendar, 18, QPalette::ButtonText);
    return button;
}

void showDateOn(QPushButton *button, const QDateTime &date)
{
    button->setText(dmy(date));
}
