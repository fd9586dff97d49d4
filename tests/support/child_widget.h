#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// The child of `parent` of type W named `name`; a screen without it stops the test there, saying which.
template <class W> W *child(const QObject *parent, const QString &name)
{
    auto *w = parent->findChild<W *>(name);
    if (!w)
        qFatal("no widget %s", qPrintable(name));
    return w;
}

} // namespace testsupport
