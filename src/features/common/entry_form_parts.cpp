/*
 * Makes ready-styled widgets for entry forms. Apart from the date row, which goes straight into a
 * column, each piece is returned for the caller to place in a layout and connect.
 */
#include "features/common/entry_form_parts.h"

#include "core/format/format.h"
#include "features/common/amount_field.h"
#include "features/common/icons.h"
#include "features/common/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *makeRupeeField(AmountField *&field, const QString &objectName, QWidget *parent)
{
    // Two things come back: the field through the reference, for reading and checking, and its row
    // as the result, which is what belongs in the layout.
    field = AmountField::make(AmountField::Kind::money, objectName, parent);
    return field->row();
}

QPushButton *makeDateButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Change the date"));
    // Keeps Enter pressed elsewhere in a dialog from clicking this button.
    button->setAutoDefault(false);
    setGlyphIcon(button, Glyph::calendar, 18, QPalette::ButtonText);
    return button;
}

// A new date button has no text until this is called, and it must be called again whenever the
// date changes.
void showDateOn(QPushButton *button, const QDateTime &date)
{
    button->setText(dmy(date));
}

QPushButton *addDateRow(QVBoxLayout *column, const QString &objectName, QWidget *parent)
{
    QPushButton *button = makeDateButton(objectName, parent);
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    // The stretch takes up the spare width, so the button keeps its natural size.
    row->addStretch();
    column->addLayout(row);
    return button;
}

QFrame *makeRule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *makeSmallNote(const QString &objectName, const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(objectName, parent, "secondary");
    label->setText(text);
    label->setWordWrap(true);
    QFont small = label->font();
    // Relative to the label's own font, so 10 points become 8.8; the font must be sized in points,
    // since pointSizeF gives -1 for one sized in pixels.
    small.setPointSizeF(small.pointSizeF() * 0.88);
    label->setFont(small);
    return label;
}

QPushButton *makePickButton(const QString &objectName, Glyph glyph, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    setGlyphIcon(button, glyph, 20, QPalette::ButtonText);
    return button;
}
