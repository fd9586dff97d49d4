#pragma once

#include "core/files/picked_file.h"

#include <QString>

#include <optional>

class QWidget;

// The file and folder choices of the application: the user pastes a full path copied from the file
// explorer. `what` names the file in the dialog's title ("bank statement", "backup").

std::optional<PickedFile> chooseFile(QWidget *parent, const QString &what);
// Asks for a folder and copies `file` into it; the copy's path, or none (a failed copy is shown in the
// window's message bar).
std::optional<QString> saveFileToFolder(QWidget *parent, const QString &file, const QString &what);
