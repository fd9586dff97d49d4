#pragma once

#include <QWidget>

class QTimer;

// A turning arc in the palette's highlight colour that says work is running; it turns only while visible.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_angle = 0;
    QTimer *m_timer;
};

// The page a screen shows while its first load runs: an endless progress bar ("busyIndicator") centred in
// an otherwise empty page, `width` pixels wide.
QWidget *makeLoadingPage(QWidget *parent, int width = 240);
