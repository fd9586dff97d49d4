#include "features/common/segment_button.h"

#include "core/theme/app_theme.h"

#include <QStyle>
#include <QStyleOptionButton>

SegmentButton::SegmentButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setCheckable(true);
    connect(this, &QPushButton::toggled, this, [this] { updateGeometry(); });
}

QSize SegmentButton::sizeHint() const
{
    const QSize plain = QPushButton::sizeHint();
    if (!isChecked())
        return plain;
    // The option says "checked", so the style adds the checked border and padding; the label is measured here in
    // the checked weight, which the style leaves to the widget's font.
    QStyleOptionButton option;
    initStyleOption(&option);
    QFont checkedFont = font();
    checkedFont.setWeight(kCheckedButtonWeight);
    const QSize label = QFontMetrics(checkedFont).size(Qt::TextShowMnemonic, text());
    option.rect.setSize(label);
    return plain.expandedTo(style()->sizeFromContents(QStyle::CT_PushButton, &option, label, this));
}

QSize SegmentButton::minimumSizeHint() const
{
    return sizeHint();
}
