#pragma once

#include <QPushButton>

// A checkable button of a row of segments or chips. The theme draws a checked button's label at a heavier weight
// inside a wider border, but a button measures its label in its own font, so a chosen label would come out wider
// than the button and lose its first and last letters. This one, while checked, is as wide as that look needs.
class SegmentButton : public QPushButton
{
public:
    explicit SegmentButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
