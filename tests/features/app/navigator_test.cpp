#include "app/navigator.h"
#include "features/common/routes.h"
#include "support/company_window.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"

#include <QPointer>
#include <QSet>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// One route of each kind, with its inputs left empty.
template <size_t... I> std::vector<Route> _everyRoute(std::index_sequence<I...>)
{
    return {Route(std::variant_alternative_t<I, Route::variant>{})...};
}

std::vector<Route> everyRoute() { return _everyRoute(std::make_index_sequence<std::variant_size_v<Route::variant>>()); }

} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT
private slots:
    // Every kind of page is built from its route alone, even with its inputs left empty (a record that is not
    // there, no file): the page is on top, named by the route's id, and closing it leaves the base page.
    void everyRouteOpensItsPage()
    {
        testsupport::CompanyWindow w;
        QSet<QString> ids;
        for (const Route &route : everyRoute()) {
            const QString id = routeId(route);
            QVERIFY2(!ids.contains(id), qPrintable(id));
            ids.insert(id);
            QPointer<QWidget> page = w.navigator->open(route);
            QVERIFY2(page, qPrintable(id));
            QCOMPARE(page->property("screenId").toString(), id);
            QVERIFY2(!page->objectName().isEmpty(), qPrintable(id));
            testsupport::settle(w.db());
            // A page whose record is missing may have closed itself; otherwise it is on top.
            if (page)
                QCOMPARE(w.navigator->top(), page.data());
            w.navigator->closeAll();
            QTRY_VERIFY2(!page, qPrintable(id));
            QCOMPARE(w.navigator->depth(), 0);
        }
        QCOMPARE(ids.size(), int(std::variant_size_v<Route::variant>));
    }

    // A refused page says why instead of showing the screen: settings and reports need their rights.
    void aRoleWithoutTheRightIsToldSo()
    {
        testsupport::CompanyWindow w({.role = "cashier"});
        for (const Route &route : {Route(route::BusinessProfile{}), Route(route::Backup{}),
                                   Route(route::ReceiptPrinter{}), Route(route::BusinessHealth{})}) {
            QWidget *page = w.navigator->open(route);
            QVERIFY2(page->findChild<QWidget *>("refusalText"), qPrintable(routeId(route)));
            w.navigator->closeAll();
        }
    }
};

VARNELO_QTEST(NavigatorTest)
#include "navigator_test.moc"
