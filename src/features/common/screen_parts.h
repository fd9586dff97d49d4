#pragma once

#include <QObject>

// A screen keeps its widgets and state in a `struct Parts` of its .cpp, held by `std::unique_ptr<Parts> m`
// (docs/screens.md). The screen's own destructor ends before QWidget's deletes the children, so a child's
// signal sent while it goes (a field losing focus, a list clearing its selection) would reach a screen whose
// parts are already gone. Each such screen's destructor therefore deletes its children first, while its parts
// are still there.
inline void deleteChildrenFirst(QObject *screen)
{
    const QObjectList children = screen->children();
    for (QObject *child : children) {
        if (child->parent() == screen) // a child deleted with an earlier sibling is gone from the list
            delete child;
    }
}
