#pragma once

#include "features/common/page.h"

class QVBoxLayout;

// The page of one stored record (a production run, a job-work challan): the title bar over the record, laid out
// in a centred column at the records' width and scrolled when taller than the window. The record is read with
// `load` and drawn afresh after each read: `newRecord` gives an empty column, `showRecord` puts it in place of the
// one shown before.
class RecordPage : public Page
{
    Q_OBJECT
public:
    // Without `close` the title bar has no back arrow.
    RecordPage(const QString &title, std::function<void()> close, QWidget *parent = nullptr);
    ~RecordPage() override;

protected:
    // A new, empty column for the record, shown by the next `showRecord`.
    QVBoxLayout *newRecord();
    // Shows the column `newRecord` gave (after its last row) in place of the record shown before.
    void showRecord();

private:
    QVBoxLayout *m_column = nullptr;
    QWidget *m_shown = nullptr;
    QWidget *m_next = nullptr;
};
