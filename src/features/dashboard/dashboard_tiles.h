#pragma once

#include "features/common/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QString>

// A tile's icon: the glyph in `color` on a rounded square faintly tinted with it.

// A tile of the home screen: its icon above its one-line label (cut with an ellipsis), both centred in a
// rounded area that tints under the pointer. `Framed` draws the surface with a thin border, `Filled` the
// theme's primary colour with its text colour.
class TileButton : public QAbstractButton
{
public:
    enum class Look
    {
        plain,
        framed,
        filled,
    };

    TileButton(const QString &objectName, const QString &label, Glyph glyph, Look look, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {96, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Glyph m_glyph;
    Look m_look;
    bool m_hovered = false;
};
