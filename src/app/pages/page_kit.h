#pragma once

#include "app/navigator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

// What the page builders share.
namespace pages {

// A close action for a screen built before its page exists: it closes whatever page it is later bound to.
struct PageCloser
{
    std::shared_ptr<QPointer<QWidget>> page = std::make_shared<QPointer<QWidget>>();

    std::function<void()> action(Navigator &nav) const
    {
        return [&nav, page = page] {
            if (*page)
                nav.close(*page);
        };
    }
    QWidget *bind(QWidget *widget) const
    {
        *page = widget;
        return widget;
    }
};

// A page of `Screen` built from `args` followed by the action that closes it.
template <class Screen, class... Args> QWidget *closingPage(Navigator &nav, Args &&...args)
{
    PageCloser closer;
    return closer.bind(new Screen(std::forward<Args>(args)..., closer.action(nav)));
}

// A page of `Screen` built from `args` followed by `actions`, whose close action closes the page.
template <class Screen, class... Args>
QWidget *actionsPage(Navigator &nav, typename Screen::Actions actions, Args &&...args)
{
    PageCloser closer;
    actions.close = closer.action(nav);
    return closer.bind(new Screen(std::forward<Args>(args)..., std::move(actions)));
}

// A framed page that says why the signed-in user may not use the page `title`.
QWidget *refusalPage(Navigator &nav, const QString &title, const QString &text);

// Gives each of `helpers` to `owner`, so they live as long as the screen that uses them.
template <class... Helpers> QWidget *owning(QWidget *owner, Helpers *...helpers)
{
    (helpers->setParent(owner), ...);
    return owner;
}

} // namespace pages
