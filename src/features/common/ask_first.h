#pragma once

#include <QString>

#include <functional>

class ConfirmDialog;
class QWidget;

// Asks a yes/no question (ConfirmDialog, named `objectName`) over `parent` without blocking the window; the
// dialog deletes itself when closed, and `confirmed` runs when its confirming button is pressed.
ConfirmDialog *askFirst(QWidget *parent, const QString &objectName, const QString &title, const QString &text,
                        const QString &confirmText, bool destructive, std::function<void()> confirmed);
