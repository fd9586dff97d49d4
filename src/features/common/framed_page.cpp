#include "features/common/framed_page.h"

#include "features/common/title_bar.h"

#include <QPointer>
#include <QVBoxLayout>

QWidget *framedPage(const QString &title, QWidget *content, std::function<void(QWidget *page)> back)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(title, page, QStringLiteral("pageTitle"));
    bar->addBackButton(
        [back = std::move(back), guard = QPointer<QWidget>(page)] {
            if (guard && back)
                back(guard);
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
