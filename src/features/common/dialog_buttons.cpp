/*
 * Builds the closing button row of a dialog and wires only the way back; the click of the returned
 * button does nothing until the caller connects it.
 */
#include "features/common/dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QPushButton *addDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &backText, const QString &backName,
                              const QString &goText, const QString &goName)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *back = new QPushButton(backText, dialog);
    back->setObjectName(backName);
    back->setProperty("flat", true);
    // Without this, focus on the back button would make it the one Enter presses.
    back->setAutoDefault(false);
    auto *go = new QPushButton(goText, dialog);
    go->setObjectName(goName);
    go->setProperty("filled", true);
    go->setDefault(true);
    buttons->addWidget(back);
    buttons->addWidget(go);
    layout->addLayout(buttons);
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    return go;
}
