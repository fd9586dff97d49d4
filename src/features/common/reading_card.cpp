/*
 * Builds the card shown while a file is being read: the file's name, a busy bar, a Cancel button,
 * and a sentence that appears once the read has become slow. The card does no reading and does not
 * close itself; it only passes the click on as a signal, and its owner acts on it.
 */
#include "features/common/reading_card.h"

#include "features/common/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ReadingCard::ReadingCard(const QString &fileName, QDeadlineTimer slowAt, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("readingCard"));
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *text = plainLabel(QStringLiteral("readingText"), this);
    text->setText(readingText(fileName));
    text->setWordWrap(true);
    column->addWidget(text);
    // Cancel stands beside the bar, above the sentence that comes later, so that sentence moves nothing a click
    // is aimed at.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("busyIndicator"));
    // Equal bounds of zero put the bar in its busy state, with movement but no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    row->addWidget(progress, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelReadingButton"));
    connect(cancel, &QPushButton::clicked, this, &ReadingCard::cancelled);
    row->addWidget(cancel);
    column->addLayout(row);
    auto *slow = plainLabel(QStringLiteral("readingSlowText"), this, "secondary");
    slow->setText(slowText());
    slow->setWordWrap(true);
    column->addWidget(slow);

    // The deadline is a fixed moment, not a delay, so a card created late in a read waits only for
    // the time left, or shows the sentence immediately.
    slow->setVisible(slowAt.hasExpired());
    // A deadline that never expires has no remaining time to count and starts no timer. The label
    // is the timer's context object, so the callback is dropped if the card is destroyed first.
    if (!slowAt.hasExpired() && !slowAt.isForever())
        QTimer::singleShot(std::chrono::milliseconds(slowAt.remainingTime()), slow, [slow] { slow->setVisible(true); });
}

QString ReadingCard::readingText(const QString &fileName)
{
    return QStringLiteral("Reading ") + fileName + QStringLiteral("\u2026");
}

QString ReadingCard::slowText()
{
    return QStringLiteral("This file is taking a while to read. You can cancel and choose another file.");
}
