/*
 * Builds the appearance page, closing it through its back signal.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/appearance/appearance_screen.h"

QWidget *buildPage(const route::Appearance &, Navigator &nav)
{
    auto *screen = new AppearanceScreen(nav.scope());
    // The guard turns null once the screen is destroyed, so close never receives a dangling
    // pointer.
    QObject::connect(screen, &AppearanceScreen::backRequested, &nav, [&nav, guard = QPointer<QWidget>(screen)] {
        if (guard)
            nav.close(guard);
    });
    return screen;
}
