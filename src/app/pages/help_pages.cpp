/*
 * Builds the help page, which needs no company scope.
 */
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/help/help_screen.h"

QWidget *buildPage(const route::Help &, Navigator &nav)
{
    return pages::closingPage<HelpScreen>(nav);
}
