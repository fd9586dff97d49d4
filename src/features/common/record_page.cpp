/*
 * Builds each record in a detached widget, m_next, and then swaps it in as m_shown, so the old
 * record stays in the column until the new one is complete.
 */
#include "features/common/record_page.h"

#include "features/common/centred_column.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

RecordPage::RecordPage(const QString &title, std::function<void()> close, QWidget *parent)
    : Page(title, close, parent, bool(close))
{
    const CentredColumn centred = centredContent(this, {640, 0, QMargins(24, 20, 24, 24)});
    centred.scroll->setObjectName(QStringLiteral("detailScroll"));
    m_column = centred.body;
    m_column->addStretch();
    setContent(centred.scroll);
}

RecordPage::~RecordPage()
{
    // A column that was never shown has no parent to delete it.
    delete m_next;
}

QVBoxLayout *RecordPage::newRecord()
{
    // Asking again before showRecord discards the unshown column, so layouts handed out earlier
    // dangle.
    delete m_next;
    m_next = new QWidget;
    auto *column = new QVBoxLayout(m_next);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    return column;
}

void RecordPage::showRecord()
{
    if (!m_next)
        return;
    if (m_shown) {
        // Out of the page at once, so that nothing looks up the old record's widgets; deleted once its events end.
        m_shown->hide();
        m_shown->setParent(nullptr);
        m_shown->deleteLater();
    }
    m_shown = std::exchange(m_next, nullptr);
    // Index 0 keeps the record above the stretch added in the constructor.
    m_column->insertWidget(0, m_shown);
    showContent();
}
