#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// The foot of a dialog, at the right: a flat button that backs out (it rejects the dialog) and the filled default
// button that goes ahead, which is returned for the caller to connect.
QPushButton *addDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &backText, const QString &backName,
                              const QString &goText, const QString &goName);
