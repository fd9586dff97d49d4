/*
 * Lets a screen handle Esc itself and ask before typed data is thrown away. An EscapeOverride is a
 * child object of its screen and is found by searching the page's object tree. EditGuard compares
 * two string lists, the snapshot taken by markClean() and the values held now, which come from its
 * own function when given and else from formValues().
 */
#include "features/common/page_leave.h"

#include "features/common/dialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

EscapeOverride::EscapeOverride(QWidget *screen, std::function<void()> handler)
    : QObject(screen), m_handler(std::move(handler))
{
    setObjectName(QStringLiteral("escapeOverride"));
}

EscapeOverride *escapeOverrideOf(QWidget *page)
{
    if (!page)
        return nullptr;
    // The search is by type and covers all levels below the page, so an override on a nested
    // screen is found as well as one on the page itself.
    return page->findChild<EscapeOverride *>();
}

QStringList formValues(const QWidget *form, bool withChoices)
{
    QStringList values;
    if (!form)
        return values;
    // Snapshots are compared position by position, so a combo box left out by `withChoices` still
    // adds an empty string. A line edit "A", a combo box "B" and a ticked check box give "A", "B",
    // "1", or "A", "", "1" without choices.
    for (const QWidget *w : form->findChildren<QWidget *>()) {
        // A combo box's own line edit is read through the combo box.
        if (qobject_cast<const QComboBox *>(w->parentWidget()))
            continue;
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            values << line->text();
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            values << plain->toPlainText();
        else if (const auto *rich = qobject_cast<const QTextEdit *>(w))
            values << rich->toPlainText();
        else if (const auto *combo = qobject_cast<const QComboBox *>(w))
            values << (withChoices ? combo->currentText() : QString());
        else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            values << spin->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && button->isCheckable())
            values << (button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return values;
}

QStringList EditGuard::current() const
{
    return m_values ? m_values() : formValues(m_form);
}

void EditGuard::markClean()
{
    m_clean = current();
    m_marked = true;
}

bool EditGuard::edited() const
{
    // Until the first markClean() there is nothing to compare with, and the form counts as
    // unchanged. Text typed and then put back as it was also counts as unchanged.
    return m_marked && current() != m_clean;
}

void EditGuard::leave(QWidget *dialogParent, const std::function<void()> &leave) const
{
    if (!edited() || confirmDiscard(dialogParent))
        leave();
}

bool confirmDiscard(QWidget *parent)
{
    return confirm(parent, QStringLiteral("Discard changes?"),
                   QStringLiteral("What you typed in this form has not been saved."), QStringLiteral("Discard"), true,
                   QStringLiteral("Keep editing"));
}
