#pragma once

#include "features/common/page.h"

#include <cstdint>
#include <vector>

class CompanyContext;
class PageStack;
class QLabel;
class QVBoxLayout;
struct AuditLog;

// "Edit history": the audit rows of one voucher as cards, newest first, read once when it opens (again on
// Retry after a failed read).
class EditHistoryScreen : public Page
{
    Q_OBJECT
public:
    EditHistoryScreen(CompanyContext &context, int64_t voucherId, PageStack &pages, QWidget *parent = nullptr);

private:
    void display(const std::vector<AuditLog> &logs);

    QLabel *m_empty;
    QVBoxLayout *m_cards;
};
