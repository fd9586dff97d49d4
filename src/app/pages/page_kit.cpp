/*
 * Builds a centred message label and has the navigator frame it as a page under the given title.
 */
#include "app/pages/page_kit.h"

#include <QLabel>

namespace pages {

QWidget *refusalPage(Navigator &nav, const QString &title, const QString &text)
{
    auto *refusal = new QLabel(text);
    refusal->setObjectName(QStringLiteral("refusalText"));
    refusal->setAlignment(Qt::AlignCenter);
    return nav.framed(title, refusal);
}

} // namespace pages
