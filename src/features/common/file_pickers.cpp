/*
 * Asks for a path in a text prompt and lets the prompt's check function decide whether it will do:
 * an empty string accepts it, any other text is the reason for refusing. Both functions return no
 * value when the prompt is cancelled.
 */
#include "features/common/file_pickers.h"

#include "features/common/dialogs.h"
#include "features/common/message_bar.h"

#include <QPointer>
#include <QWidget>

std::optional<PickedFile> chooseFile(QWidget *parent, const QString &what)
{
    // A hidden parent ends the choice before any prompt appears; a null parent passes this test.
    if (parent && !parent->isVisible())
        return std::nullopt;
    std::optional<PickedFile> picked;
    TextPromptDialog::Options options;
    options.title = QStringLiteral("Choose the ") + what;
    options.text = QStringLiteral("Paste the full path to the file. In File Explorer, hold Shift, right-click the "
                                  "file and choose \"Copy as path\".");
    options.label = QStringLiteral("File path");
    options.placeholder = QStringLiteral("C:\\Users\\...\\bill.pdf");
    options.acceptText = QStringLiteral("Open");
    // Each check overwrites `picked` through the reference, so it ends up holding the result for
    // the last path checked and the file need not be looked up again after the prompt.
    options.check = [&picked](const QString &text) {
        picked = pickFileAtPath(text);
        return picked ? QString() : QStringLiteral("No file at that path");
    };
    if (!askText(parent, options))
        return std::nullopt;
    return picked;
}

std::optional<QString> saveFileToFolder(QWidget *parent, const QString &file, const QString &what)
{
    // The window may be destroyed while the prompt is open; the pointer then turns null and the
    // failure message below is skipped.
    QPointer<QWidget> caller(parent);
    TextPromptDialog::Options options;
    options.title = QStringLiteral("Save the ") + what;
    options.text = QStringLiteral("Paste the full path of the folder to save into — a USB drive, a synced "
                                  "Dropbox/OneDrive folder, anywhere. In File Explorer, hold Shift, right-click "
                                  "the folder and choose \"Copy as path\".");
    options.label = QStringLiteral("Folder path");
    options.placeholder = QStringLiteral("C:\\Users\\...\\Documents\\Backups");
    options.acceptText = QStringLiteral("Save");
    options.check = [](const QString &text) {
        return folderAtPath(text) ? QString() : QStringLiteral("No folder at that path");
    };
    const auto typed = askText(parent, options);
    if (!typed)
        return std::nullopt;
    const CopyResult result = copyIntoFolder(file, *folderAtPath(*typed));
    // The caller gets the same empty result for a failed copy as for a cancelled prompt, so the
    // reason has to be shown here.
    if (!result.copy) {
        if (caller && caller->isVisible())
            showMessage(caller, QStringLiteral("Could not save there: ") + result.error);
        return std::nullopt;
    }
    return result.copy;
}
