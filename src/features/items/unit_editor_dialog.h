#pragma once

#include "core/items/records.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class BusyButton;
class QBoxLayout;
namespace auth {
class CurrentUser;
}

// "New unit" / "Edit unit": the short code (stored trimmed and upper-cased), the full name and the GST unit
// code. Saving switches the unit on and closes the dialog with the saved code; a refused save keeps it open.
// Only a user who may manage items can save.
class UnitEditorDialog : public QDialog
{
    Q_OBJECT
public:
    UnitEditorDialog(AppDatabase &db, const auth::CurrentUser &user, std::optional<Unit> existing,
                     QWidget *parent = nullptr);
    ~UnitEditorDialog() override;

    // The code written by the last successful save.
    const QString &savedCode() const;

signals:
    void saved(const QString &code);

private:
    void save();
    void showFailure(std::exception_ptr error, const QString &code);
    // Shows `text` at the bottom of the window the dialog was opened from (or of the dialog, without one).
    void notify(const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// Opens the unit editor over `parent` (a new unit without `existing`); `onSaved` gets the saved code. The
// dialog deletes itself when closed.
UnitEditorDialog *showUnitEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                 std::optional<Unit> existing = std::nullopt,
                                 std::function<void(const QString &code)> onSaved = {});

// The sentence shown when someone who may not manage items tries to change them.
QString manageItemsRefusal();

// The foot of an item master's editor dialog: "Cancel", which closes it, and the busy "Save" ("Saving…"),
// which is handed back for the dialog to connect. Neither is made the default button here.
BusyButton *addSaveCancelRow(QDialog *dialog, QBoxLayout *layout);
