#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

// Esc has one owner: the navigator, which closes the page on top. A screen that must decide for itself
// (ask before throwing typed data away, stay while its work runs) overrides it in one way only: an
// EscapeOverride on the screen. The navigator then calls its handler instead of closing the page, and the
// handler closes the page when it may.
class EscapeOverride : public QObject
{
    Q_OBJECT
public:
    EscapeOverride(QWidget *screen, std::function<void()> handler);
    void run() const { m_handler(); }

private:
    std::function<void()> m_handler;
};

// The override inside `page` (the page itself or a screen in it), if any.
EscapeOverride *escapeOverrideOf(QWidget *page);

// What a form's fields hold: the texts of its line and text edits, the choices of its combo boxes (unless
// `withChoices` is false, for lists that fill in later), the states of its checkable buttons and the values of
// its spin boxes, in widget order.
QStringList formValues(const QWidget *form, bool withChoices = true);

// Remembers what a form held when it was ready, so leaving it can ask "Discard changes?" only when the user
// changed something. `markClean` takes the snapshot again (after a load or a save).
class EditGuard
{
public:
    explicit EditGuard(const QWidget *form) : m_form(form) {}
    // A form whose state is not all in its fields (lines held in a model) says what it holds itself.
    EditGuard(const QWidget *form, std::function<QStringList()> values) : m_form(form), m_values(std::move(values)) {}
    // Says what the form holds from now on (a form whose lines or choices are not all in its fields).
    void setValues(std::function<QStringList()> values) { m_values = std::move(values); }
    void markClean();
    bool edited() const;
    // Runs `leave` at once when nothing was changed, else after the user answers "Discard".
    void leave(QWidget *dialogParent, const std::function<void()> &leave) const;

private:
    QStringList current() const;

    const QWidget *m_form;
    std::function<QStringList()> m_values;
    QStringList m_clean;
    bool m_marked = false;
};

// Asks "Discard changes?"; true when the user chose to discard.
bool confirmDiscard(QWidget *parent);
