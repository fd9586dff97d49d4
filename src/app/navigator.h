#pragma once

#include "features/common/company_context.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class CompanyScope;
class QStackedWidget;
class QWidget;

// Opens a company window's screens as full pages on top of the current one, by screen id, so the home
// screen and its tiles need not know the screens themselves. Each id has a factory; closing a page returns
// to the one beneath. An id without a screen yet opens a page that names it.
class Navigator : public QObject, public PageStack
{
    Q_OBJECT
public:
    // Builds the page for one opening; `args` carry the screen's inputs (a day book's type filter, a form's
    // voucher type).
    using Factory = std::function<QWidget *(const QVariantMap &args, Navigator &navigator)>;

    Navigator(CompanyScope &scope, QStackedWidget *stack, QObject *parent = nullptr);

    CompanyScope &scope() { return m_scope; }

    void registerScreen(const QString &id, Factory factory);
    bool hasScreen(const QString &id) const { return m_factories.contains(id); }

    // Opens the screen `id` on top and returns its page.
    QWidget *open(const QString &id, const QVariantMap &args = {}) override;
    // Puts `page` on top; the navigator owns it from now on.
    void push(QWidget *page) override;
    // Closes `page` (and everything above it) and shows what lies beneath. Safe from the page's own handlers.
    void close(QWidget *page) override;
    void closeAll();
    int depth() const;
    QWidget *top() const;

    // A page with a back button and a title over `content`, for screens without a title row of their own.
    QWidget *framed(const QString &title, QWidget *content);
    // The stand-in page of a screen that is not part of this version yet.
    QWidget *placeholder(const QString &title);
    // Its content alone, without the title row (a tab of a screen that is not part of this version yet).
    QWidget *placeholderContent(const QString &title);

signals:
    void pagesChanged();

private:
    void focusPage(QWidget *page);

    CompanyScope &m_scope;
    QStackedWidget *m_stack;
    QHash<QString, Factory> m_factories;
};

// The title of a screen id as its stand-in page shows it.
QString screenTitle(const QString &id, const QVariantMap &args = {});

// Registers every screen of a company window with `navigator`.
void registerCompanyScreens(Navigator &navigator);
