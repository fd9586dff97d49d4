#pragma once

#include "features/common/clickable_card.h"

#include <QPointer>

#include <functional>

class DailyCopyStatus;
class QLabel;

// The notice of a daily automatic copy that could not be made, on the alert tint: the failure with its reason
// and what happens next. It shows itself only while the window's status holds a failure and follows it; with
// `open` it is a card that opens Backup & Restore.
class DailyCopyNotice : public ClickableCard
{
    Q_OBJECT
public:
    DailyCopyNotice(DailyCopyStatus *status, std::function<void()> open, QWidget *parent = nullptr);

private:
    void follow();

    QPointer<DailyCopyStatus> m_status;
    QLabel *m_title;
};
