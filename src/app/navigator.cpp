#include "app/navigator.h"


#include "features/common/icons.h"
#include "features/common/page_leave.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

Navigator::Navigator(CompanyScope &scope, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_scope(scope), m_stack(stack)
{
}

QWidget *Navigator::open(const Route &route)
{
    QWidget *page = buildRoutePage(route, *this);
    const QString id = routeId(route);
    if (page->objectName().isEmpty())
        page->setObjectName(id + QStringLiteral("Page"));
    page->setProperty("screenId", id);
    push(page);
    return page;
}

void Navigator::push(QWidget *page)
{
    // The field the screen gave focus while it was built: putting the page into the stack reparents it,
    // which forgets that choice, and showing it would hand focus to its first button (the back arrow).
    QPointer<QWidget> wanted = page->focusWidget();
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Esc leaves the page, wherever the focus is inside it: this is its only Esc shortcut, since two equal
    // shortcuts in one window cancel each other. A screen that decides for itself sets an EscapeOverride.
    // The base page (the gate's) has no such way back, so its own Esc handling is left alone.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setObjectName(QStringLiteral("navigatorEscape"));
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, guard = QPointer<QWidget>(page)] {
        if (!guard)
            return;
        if (EscapeOverride *own = escapeOverrideOf(guard))
            own->run();
        else
            close(guard);
    });
    if (wanted && page->isAncestorOf(wanted) && wanted->isEnabled())
        wanted->setFocus();
    else
        page->setFocus();
    emit pagesChanged();
}

// The field a screen gave focus while it was being built (its first field), else the page itself, so
// typing and Esc reach the page that is now on top.
void Navigator::focusPage(QWidget *page)
{
    if (QWidget *wanted = page->focusWidget())
        wanted->setFocus();
    else
        page->setFocus();
}

void Navigator::close(QWidget *page)
{
    const int index = m_stack->indexOf(page);
    // The base page (index 0) belongs to the gate.
    if (index < 1)
        return;
    while (m_stack->count() > index) {
        QWidget *last = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(last);
        last->hide();
        // What its futures bring from now on is dropped (whenDone), though it lives until its deferred delete.
        markPageClosed(last);
        // The page may be inside one of its own handlers.
        last->deleteLater();
    }
    m_stack->setCurrentIndex(m_stack->count() - 1);
    focusPage(m_stack->currentWidget());
    emit pagesChanged();
}

void Navigator::closeAll()
{
    if (m_stack->count() > 1)
        close(m_stack->widget(1));
}

int Navigator::depth() const { return std::max(0, m_stack->count() - 1); }

QWidget *Navigator::top() const { return depth() > 0 ? m_stack->widget(m_stack->count() - 1) : nullptr; }

QWidget *Navigator::framed(const QString &title, QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(title, page, QStringLiteral("pageTitle"));
    bar->addBackButton(
        [this, guard = QPointer<QWidget>(page)] {
            if (guard)
                close(guard);
        },
        QStringLiteral("pageBackButton"));
    layout->addWidget(bar);
    // Moving the content into the page forgets the field it gave focus; the page hands it on instead.
    QWidget *wanted = content->focusWidget();
    content->setParent(page);
    layout->addWidget(content, 1);
    page->setFocusProxy(wanted ? wanted : content);
    return page;
}

