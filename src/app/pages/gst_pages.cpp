#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/gst/gst_return_import_screen.h"

QWidget *buildPage(const route::GstImport &, Navigator &nav)
{
    pages::PageCloser closer;
    GstReturnImportScreen::Actions actions;
    actions.close = closer.action(nav);
    CompanyScope &scope = nav.scope();
    return closer.bind(new GstReturnImportScreen(scope.database(), scope.currentUser(), actions));
}
