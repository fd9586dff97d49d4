/*
 * Gives screen readers a tree for a PaintedRowList, whose rows and buttons have no QObject of
 * their own: the list's children are its rows, and a row's children are its buttons. ListAccess
 * makes PartAccess objects on demand and keeps their ids. Parts reach one another through
 * paintedRowPart(), which leads back to that same store, so a row or button is not given a second
 * interface while its first still fits. Parts hold no copy of text or state: they read the list at
 * each call and pass actions back to it.
 */
#include "features/common/painted_row_access.h"

#include "features/common/painted_row_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

#include <utility>

namespace {

// One part of a row: the row itself, or one of its buttons.
class PartAccess : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // `button` is kRowItself for the row, else a position in the list's buttons(). The persistent
    // index follows its row: a part made for row 4 reports row 5 after one row is inserted above
    // it, and becomes invalid when its row is removed.
    PartAccess(PaintedRowList *list, const QModelIndex &index, int button)
        : m_list(list), m_index(index), m_button(button)
    {
    }

    int row() const { return m_index.row(); }
    int button() const { return m_button; }

    bool isValid() const override
    {
        // The list may be gone, the row removed or the buttons changed since the part was made.
        // With two buttons, positions 0 and 1 pass and 2 does not.
        return m_list && m_index.isValid() && m_button < int(m_list->buttons().size());
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        if (!isValid())
            return nullptr;
        // A row's parent is the list's interface; a button's parent is its row, taken from the
        // list's store.
        return isRow() ? QAccessible::queryAccessibleInterface(m_list.data())
                       : paintedRowPart(m_list, row(), PaintedRowList::kRowItself);
    }
    QAccessibleInterface *child(int index) const override
    {
        return isValid() && isRow() && index >= 0 && index < childCount() ? paintedRowPart(m_list, row(), index)
                                                                         : nullptr;
    }
    int childCount() const override { return isValid() && isRow() ? int(m_list->buttons().size()) : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *part = dynamic_cast<const PartAccess *>(child);
        // Parts match by list and current row, not by address. The list itself is no PartAccess,
        // so the cast gives null and the answer is -1.
        return isRow() && part && part->m_list == m_list && part->row() == row() ? part->button() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!isValid() || !isRow())
            return nullptr;
        // Screen readers pass screen coordinates, while the list works in those of its viewport. A
        // point on the row but on no button has no child there and belongs to the row.
        const int button = m_list->buttonAt(row(), m_list->viewport()->mapFromGlobal(QPoint(x, y)));
        return button == PaintedRowList::kRowItself ? nullptr : child(button);
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (isRow()) {
            if (t == QAccessible::Name) {
                // The model may supply a separate text for screen readers; when that is empty, the
                // displayed text serves as the name.
                const QString text = m_index.data(Qt::AccessibleTextRole).toString();
                return text.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : text;
            }
            return t == QAccessible::Description ? m_index.data(Qt::AccessibleDescriptionRole).toString() : QString();
        }
        // A button says what it does, and its row which line it does it to.
        if (t == QAccessible::Name)
            return m_list->buttons()[size_t(m_button)].name;
        if (t == QAccessible::Description)
            return m_index.data(Qt::DisplayRole).toString();
        if (t == QAccessible::Accelerator)
            return m_list->buttons()[size_t(m_button)].key.toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const QRect inView = viewRect();
        return inView.isValid() ? QRect(m_list->viewport()->mapToGlobal(inView.topLeft()), inView.size()) : QRect();
    }
    QAccessible::Role role() const override { return isRow() ? QAccessible::ListItem : QAccessible::PushButton; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // Keyboard focus stays with the list widget, so the focused part is worked out from the
        // current row and the focused button. With button 1 focused on row 3, that button reports
        // focus and row 3 does not.
        s.focused = m_list->hasFocus() && m_list->currentIndex() == m_index && m_list->focusedButton() == m_button;
        if (isRow() && m_list->hasBox(row())) {
            s.checkable = true;
            s.checked = m_list->isTicked(row());
        }
        // Rows scrolled out of view remain in the tree and are marked here instead of being left
        // out.
        if (!viewRect().intersects(m_list->viewport()->rect()))
            s.invisible = s.offscreen = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must happen here: the action interface is a second base at another address, and
        // the caller gets only a void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        QStringList names;
        // A button can be pressed whenever it is valid, but a row only if the list opens its rows.
        // Toggling is offered only for rows with a box.
        if (!isRow() || m_list->rowsOpen())
            names << pressAction();
        if (isRow() && m_list->hasBox(row()))
            names << toggleAction();
        names << setFocusAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction() && isRow())
            m_list->activateRow(row());
        else if (name == pressAction())
            m_list->triggerButton(row(), m_button);
        else if (name == toggleAction())
            m_list->toggleRow(row());
        else if (name == setFocusAction()) {
            // setFocusedButton() takes no row, so the part's row is made current first. For a row
            // part, m_button is kRowItself, which puts the focus on the row as a whole.
            m_list->setFocus(Qt::OtherFocusReason);
            m_list->setCurrentIndex(m_index);
            m_list->setFocusedButton(m_button);
        }
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Only a button's press action has a key to report, and only when the button was given
        // one.
        if (!isValid() || isRow() || name != pressAction() || m_list->buttons()[size_t(m_button)].key.isEmpty())
            return {};
        return {m_list->buttons()[size_t(m_button)].key.toString(QKeySequence::NativeText)};
    }

private:
    bool isRow() const { return m_button == PaintedRowList::kRowItself; }
    QRect viewRect() const
    {
        if (!isValid())
            return {};
        return isRow() ? m_list->visualRect(m_index) : m_list->buttonRect(row(), m_button);
    }

    QPointer<PaintedRowList> m_list;
    QPersistentModelIndex m_index;
    int m_button;
};

// The list: its rows are its children; the parts are made as they are asked for and kept while they stand for the
// same row.
class ListAccess : public QAccessibleWidget
{
public:
    explicit ListAccess(PaintedRowList *list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccess() override
    {
        // The parts were registered with QAccessible under ids and have no QObject whose end would
        // remove them, so the list's interface deletes them when it goes.
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->model() ? list()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override { return part(index, PaintedRowList::kRowItself); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *p = dynamic_cast<const PartAccess *>(child);
        // An invalid part has no row to report, so it counts as no child of this list.
        return p && p->button() == PaintedRowList::kRowItself && p->isValid() ? p->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        if (!list()->hasFocus() || !current.isValid())
            return nullptr;
        // Gives the focused button of the current row, or the row itself when focusedButton() is
        // kRowItself.
        return part(current.row(), list()->focusedButton());
    }

    QAccessibleInterface *part(int row, int button) const
    {
        // Returns the stored interface while it still stands for the row asked for, else makes a
        // new one. Rows or buttons out of range give null.
        PaintedRowList *view = list();
        if (!view->model() || row < 0 || row >= view->model()->rowCount() || button < PaintedRowList::kRowItself ||
            button >= int(view->buttons().size()))
            return nullptr;
        const std::pair<int, int> key(row, button);
        if (const auto found = m_parts.constFind(key); found != m_parts.constEnd()) {
            auto *known = static_cast<PartAccess *>(QAccessible::accessibleInterface(*found));
            // Keys hold the row number from when the part was made, but the part moves with its
            // row. After an insertion at the top, the part stored for row 0 reports row 1, so it
            // is deleted and a new one is made for row 0.
            if (known && known->isValid() && known->row() == row)
                return known;
            QAccessible::deleteAccessibleInterface(*found);
        }
        auto *made = new PartAccess(view, view->model()->index(row, 0), button);
        // Registering hands the interface to QAccessible, which finds it again by id. Inserting
        // under the same key also replaces the id of a part just deleted.
        m_parts.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // The cast holds because the constructor accepts nothing but a PaintedRowList.
    PaintedRowList *list() const { return static_cast<PaintedRowList *>(widget()); }

    mutable QHash<std::pair<int, int>, QAccessible::Id> m_parts;
};

QAccessibleInterface *_makeAccess(const QString &className, QObject *object)
{
    // Qt asks the factories with the object's class name and then those of its base classes, so
    // subclasses of PaintedRowList are served too. Null leaves the object to other factories.
    if (className == QLatin1String("PaintedRowList") && object && object->isWidgetType())
        return new ListAccess(static_cast<PaintedRowList *>(object));
    return nullptr;
}

} // namespace

void installPaintedRowAccess()
{
    // A static local is initialised once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(_makeAccess);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface *paintedRowPart(const PaintedRowList *list, int row, int button)
{
    // Asking Qt for the list's interface creates it on first use. The checked cast gives null if
    // the interface is of another kind, as when the factory has not been installed, and the caller
    // then gets no part.
    auto *access =
        dynamic_cast<ListAccess *>(QAccessible::queryAccessibleInterface(const_cast<PaintedRowList *>(list)));
    return access ? access->part(row, button) : nullptr;
}
