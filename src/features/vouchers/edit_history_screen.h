#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class CompanyContext;
class PageStack;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
struct AuditLog;

// "Edit history": the audit rows of one voucher, newest first, read once when it opens.
class EditHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    EditHistoryScreen(CompanyContext &context, int64_t voucherId, PageStack &pages, QWidget *parent = nullptr);

private:
    void display(const std::vector<AuditLog> &logs);

    PageStack &m_pages;
    QProgressBar *m_busy;
    QLabel *m_empty;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cards;
};
