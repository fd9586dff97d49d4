#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// What a company window shows while it cannot open a company yet because another program holds its books:
// what is waiting (the company), why (a sentence a caller may replace), a moving progress line and the way
// back to the companies. It is one page for the whole wait: the window keeps it in place, unchanged, while
// it tries again behind it, and replaces it only when the company opens or the waiting ends.
class BusyOpeningPage : public QWidget
{
    Q_OBJECT
public:
    BusyOpeningPage(const QString &companyName, std::function<void()> back, QWidget *parent = nullptr);

    // The sentence under the heading; by default, that another window is updating the books.
    void setReason(const QString &text);
    QString reason() const;

private:
    QLabel *m_reason;
};
