/*
 * Builds the GST return import page with default actions, through the shared page helper.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/gst/gst_return_import_screen.h"

QWidget *buildPage(const route::GstImport &, Navigator &nav)
{
    return pages::actionsPage<GstReturnImportScreen>(nav, {}, nav.scope());
}
