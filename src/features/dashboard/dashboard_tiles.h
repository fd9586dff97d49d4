#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QString>

// A shortcut's icon: the label's first letter in a rounded square of `color`.
QIcon tileIcon(const QString &label, const QColor &color, int size = 32);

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

    TileButton(const QString &objectName, const QString &label, Look look, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {96, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Look m_look;
    bool m_hovered = false;
};
