#pragma once

#include "core/files/attachment_store.h"
#include "core/platform/watch_handle.h"
#include "core/vouchers/records.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class AppDatabase;
class QLabel;
class QTimer;
class QVBoxLayout;
class ShareSheet;

// "Attached files": a voucher's files, live; clicking one opens it through the share sheet, and each can be
// removed (the file first, then its row).
class AttachmentsSheet : public QDialog
{
    Q_OBJECT
public:
    // Asks "Remove attachment?"; the seam lets tests answer without a modal loop.
    using ConfirmRemove = std::function<bool(QWidget *, const QString &originalName)>;

    AttachmentsSheet(AppDatabase &db, AttachmentStore store, ShareSheet &share, int64_t voucherId,
                     QWidget *parent = nullptr, ConfirmRemove confirmRemove = {});

    void openRow(int row);
    void removeRow(int row);
    QString message() const;
    int rowCount() const { return int(m_rows.size()); }

private:
    void display(const std::vector<Attachment> &rows);
    void say(const QString &text, int ms);

    AppDatabase &m_db;
    AttachmentStore m_store;
    ShareSheet &m_share;
    ConfirmRemove m_confirmRemove;
    std::vector<Attachment> m_rows;
    QVBoxLayout *m_list;
    QLabel *m_empty;
    QLabel *m_message;
    QTimer *m_messageTimer;
    sql::WatchHandle m_watch;
};

// Opens the sheet of a voucher's files as a modal dialog.
void showAttachments(QWidget *parent, AppDatabase &db, const AttachmentStore &store, ShareSheet &share,
                     int64_t voucherId);
