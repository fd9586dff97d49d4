/*
 * Joins a row list, a create button and a growing row limit into the base of a tab. Subclasses
 * read rows up to the limit and pass the result to fillRows() or readFailed().
 */
#include "features/common/tab_list.h"

#include "features/common/company_context.h"
#include "features/common/labels.h"
#include "services/auth/current_user.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TabList::TabList(CompanyContext &context, const Texts &texts, std::function<void()> create, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_create = newButton(texts.newText, texts.newName, Glyph::add, this);
    // Must read `create` before the connect below moves it away.
    m_create->setProperty("offered", bool(create));
    connect(m_create, &QPushButton::clicked, this, [this, create = std::move(create)] {
        if (create && m_context.currentUser().can(auth::Permission::createVoucher))
            create();
    });
    m_list = new RowList(texts.listName, texts.emptyText, this);
    m_column->addWidget(m_list, 1);
}

void TabList::pageBy(std::function<size_t()> shown, std::function<void()> widen)
{
    m_list->onNearEnd([this, shown = std::move(shown), widen = std::move(widen)] {
        // Fewer rows than the limit means the last read reached the end: 37 of 50 stops here, 50
        // of 50 raises the limit to 100.
        if (shown() < size_t(m_limit))
            return;
        m_limit += kPage;
        widen();
    });
}

void TabList::onRead(std::function<void()> shown, std::function<void(std::exception_ptr)> failed)
{
    m_shown = std::move(shown);
    m_failed = std::move(failed);
}

void TabList::fillRows(const std::function<void()> &fill)
{
    m_list->showRows(fill);
    if (m_shown)
        m_shown();
}

void TabList::readFailed(std::exception_ptr error)
{
    if (m_failed)
        m_failed(error);
    else
        m_list->showFailure(error);
}
