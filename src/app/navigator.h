#pragma once

#include "features/common/company_context.h"
#include "features/common/routes.h"

#include <QObject>
#include <QString>

class CompanyScope;
class QStackedWidget;
class QWidget;

// Opens a company window's pages on top of the current one, by route, so the home screen and its tiles need
// not know the screens themselves. Each route has its builder, chosen at compile time (buildRoutePage);
// closing a page returns to the one beneath.
class Navigator : public QObject, public PageStack
{
    Q_OBJECT
public:
    Navigator(CompanyScope &scope, QStackedWidget *stack, QObject *parent = nullptr);

    CompanyScope &scope() { return m_scope; }

    // Builds the page of `route`, puts it on top and returns it.
    QWidget *open(const Route &route) override;
    // Puts `page` on top; the navigator owns it from now on.
    void push(QWidget *page) override;
    // Closes `page` (and everything above it) and shows what lies beneath. Safe from the page's own handlers.
    void close(QWidget *page) override;
    void closeAll();
    int depth() const;
    QWidget *top() const;

    // A page with a back button and a title over `content`, for screens without a title row of their own.
    QWidget *framed(const QString &title, QWidget *content);

signals:
    void pagesChanged();

private:
    void focusPage(QWidget *page);

    CompanyScope &m_scope;
    QStackedWidget *m_stack;
};

// Builds the page of `route` with the builder of its kind (app/pages/page_builders.h).
QWidget *buildRoutePage(const Route &route, Navigator &nav);
