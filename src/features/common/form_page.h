#pragma once

#include "features/common/page.h"
#include "features/common/page_leave.h"

#include <QHash>

class BusyButton;
class FieldError;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// A caption above a field, semi-bold.
QLabel *makeFieldCaption(const QString &text, QWidget *parent);
// A one-line text field found by `objectName`, stopping at `maxLength` characters when one is given.
QLineEdit *makeTextField(QWidget *parent, const QString &objectName, int maxLength = 0);
// A hint under a field in small secondary text, wrapped.
QLabel *makeFieldNote(const QString &text, QWidget *parent);

// A page that is a form: its fields stand in a centred column (scrolled when the window is short), Enter
// from any field submits, the save button is busy while the save runs (a second press saves nothing more),
// a refused field shows its message under it, and leaving a form whose values were changed asks
// "Discard changes?" first — from Esc and from the back arrow alike. Nothing is asked while a save runs:
// the form stays until the save ends.
//
// A form builds its fields into `column()`, ends with `addSaveButton`, and calls `ready` once its values are
// loaded (at once for a new record, after `load` for an edit): the form shows, the values count as unchanged
// and the keyboard goes to the first field.
class FormPage : public Page
{
    Q_OBJECT
public:
    FormPage(const QString &title, std::function<void()> close, QWidget *parent = nullptr, int columnWidth = 560);

    // What Enter and the save button do.
    virtual void submit() = 0;

    bool isBusy() const;
    void leave() override;

protected:
    QWidget *form() const { return m_form; }
    QVBoxLayout *column() const { return m_column; }
    EditGuard &edits() { return m_edits; }

    // The filled button at the foot of the column (after a gap), which submits; `busyText` while busy.
    BusyButton *addSaveButton(const QString &text, bool withIcon = true,
                              const QString &busyText = QStringLiteral("Saving…"));
    BusyButton *saveButton() const { return m_saveButton; }
    void setBusy(bool busy);

    // The values are in: the form shows, counts as unchanged, and `first` (the focus proxy) takes the keyboard.
    void ready();
    // Sets the field that takes the keyboard when the page comes on top.
    void setFirstField(QWidget *field);

    // A failed save: the button is free again and the failure is said ("Could not save: …"). Field rule
    // failures named in `fields` (record field → its message line) show under their fields, the first one
    // focused, with `captions` naming the fields as the form does.
    void saveFailed(std::exception_ptr error, const QHash<QString, FieldError *> &fields = {},
                    const QHash<QString, QString> &captions = {});

    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_form = nullptr;
    QVBoxLayout *m_column = nullptr;
    BusyButton *m_saveButton = nullptr;
    EditGuard m_edits{this};
};
