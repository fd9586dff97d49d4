#pragma once

#include "features/common/page.h"

#include <QFuture>

#include <functional>
#include <optional>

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

// A record page that keeps the record it read last: a screen names how the record is read (`readWith`) and draws
// it in `showDetail`; Retry and `reload` read it again.
template <class Record> class RecordPageOf : public RecordPage
{
public:
    bool isLoaded() const { return m_record.has_value(); }
    const std::optional<Record> &detail() const { return m_record; }

    void reload()
    {
        load(m_read(), [this](const std::optional<Record> &record) {
            m_record = record;
            if (m_record)
                showDetail();
            else if (!m_gone.isEmpty())
                showEmpty(m_gone);
        });
    }

protected:
    using RecordPage::RecordPage;

    // Reads the record with `read` now and on each `reload`. A record that is not there shows `gone`; without it
    // the progress indicator stays.
    void readWith(std::function<QFuture<std::optional<Record>>()> read, const QString &gone = {})
    {
        m_read = std::move(read);
        m_gone = gone;
        setLoader([this] { reload(); });
        reload();
    }

    // Draws `detail()`, which is there, into a `newRecord` column and shows it.
    virtual void showDetail() = 0;

private:
    std::function<QFuture<std::optional<Record>>()> m_read;
    QString m_gone;
    std::optional<Record> m_record;
};
