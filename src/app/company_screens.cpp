#include "app/company_scope.h"
#include "app/navigator.h"
#include "features/appearance/appearance_screen.h"
#include "features/auth/change_password_screen.h"
#include "features/common/message_bar.h"

#include <QPointer>

#include <memory>

// Every screen id of a company window and what opens it. Ids without an entry here open their stand-in.
void registerCompanyScreens(Navigator &navigator)
{
    navigator.registerScreen(QStringLiteral("change_password"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto *screen = new ChangePasswordScreen(
            nav.scope().auth(), [&nav](const QString &notice) { showMessage(nav.top(), notice); },
            [&nav, holder] {
                if (*holder)
                    nav.close(*holder);
            });
        // The screen shows its own title.
        QWidget *page = nav.framed(QString(), screen);
        *holder = page;
        return page;
    });
    navigator.registerScreen(QStringLiteral("appearance"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        auto *screen = new AppearanceScreen(nav.scope().database(), nav.scope().settings());
        QObject::connect(screen, &AppearanceScreen::backRequested, &nav,
                         [&nav, guard = QPointer<QWidget>(screen)] {
                             if (guard)
                                 nav.close(guard);
                         });
        return screen;
    });
}
