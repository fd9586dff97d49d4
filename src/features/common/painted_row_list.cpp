/*
 * Lays out, paints and drives a list whose rows may lead with a check box and end with buttons,
 * without a widget per row. Pure geometry helpers place the parts from a row's rectangle, and both
 * the hit tests and the delegate use them, so what is clicked is what is painted. Mouse, keyboard
 * and menu input is narrowed to a row and a part, then ends in triggerButton, activateRow or
 * toggleRow, which check it and emit a signal or write to the model. The list holds the hovered
 * and focused button, which the delegate reads while painting; the delegate in turn gives the list
 * its margin.
 */
#include "features/common/painted_row_list.h"

#include "core/theme/app_theme.h"
#include "features/common/painted_row_access.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// A row's margin at its sides; the buttons' square, the glyph in it, and the gap between the texts and the first.
constexpr int kSide = 12;
// Also the least height of a row with buttons, margins apart (sizeHint), so a square never spills
// out of its row.
constexpr int kButton = 32;
constexpr int kGlyph = 20;
constexpr int kTextGap = 8;

// Where the box of a row at `line` stands: beside the first line of its texts, `margin` under the row's top.
QRect _boxSquare(const QRect &line, int margin, int fontHeight, int side)
{
    // Centred on the first text line, not on the row: with a margin of 10, a font 20 high and a
    // box of 16, it starts 10 + (20 - 16) / 2 = 12 under the row's top.
    return {line.left() + kSide, line.top() + margin + (fontHeight - side) / 2, side, side};
}

// Where button `button` of `count` of a row at `line` stands: at the row's right, in their order.
QRect _buttonSquare(const QRect &line, int button, int count)
{
    // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide from x = 0 with
    // two buttons, button 0 ends before 400 - 12 - 32 = 356 and button 1 before 388, so they touch
    // without overlapping.
    const int right = line.right() + 1 - kSide - (count - 1 - button) * kButton;
    return {right - kButton, line.center().y() - kButton / 2, kButton, kButton};
}

} // namespace

PaintedRowList::PaintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent,
                               const QString &moreStyle)
    : QListView(parent)
{
    installPaintedRowAccess();
    setUpPaintedRowList(this, objectName);
    // Framed as the cards are, so a long list reads as one box that scrolls.
    setStyleSheet(QStringLiteral("QListView#%1 { border: 1px solid %2; } ")
                      .arg(objectName, currentColorScheme().outlineVariant.name(QColor::HexArgb)) +
                  moreStyle);
    // Without tracking, move events come only while a mouse button is held, and the shading could
    // not follow the pointer.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // No row stays chosen: the keyboard's row shows by its focus frame.
    setSelectionMode(QAbstractItemView::NoSelection);
    setModel(model);
    // The keyboard's button belongs to the rows as they were.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_focusedButton = kRowItself; });
    // The current row may be another one after a removal, and a button left focused would let
    // Enter trigger it on a row the user never moved to.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_focusedButton = kRowItself; });
}

PaintedRowList::~PaintedRowList() = default;

// A button's place in the vector is its identity everywhere: its position from left to right, its
// menu entry's data and the number buttonTriggered carries. The keyboard goes back to the row
// because the old number may name another button now, or none.
void PaintedRowList::setButtons(std::vector<RowButton> buttons)
{
    m_buttons = std::move(buttons);
    m_focusedButton = kRowItself;
    viewport()->update();
}

void PaintedRowList::setBoxes(bool boxes)
{
    m_boxes = boxes;
    // The box column moves and narrows the texts. The layout is delayed, so several changes in a
    // row cost one pass.
    scheduleDelayedItemsLayout();
}

void PaintedRowList::setHeightLimit(int limit)
{
    // Zero or less means no limit was given, and fitHeight then uses its own first limit.
    m_heightLimit = limit;
    fitHeight();
}

void PaintedRowList::replacingRows(const std::function<void()> &replace)
{
    // Read before the rows change, as a model reset makes the current index invalid. With row 4 of
    // five current and four rows left, the clamp below gives row 3; with no current row this is -1
    // and gives row 0. The row count is tested first because clamp needs a range that isn't empty.
    const int wasCurrent = currentIndex().row();
    keepingPlace(this, replace);
    // The last row gone: the one now last is current, where the eye is, not the first.
    if (!currentIndex().isValid() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(std::clamp(wasCurrent, 0, model()->rowCount() - 1), 0),
                                          QItemSelectionModel::NoUpdate);
    fitHeight();
}

QRect PaintedRowList::boxRect(int row) const
{
    // A row outside the model gives an invalid index and so an invalid rectangle, which is why the
    // row needs no range check of its own.
    const QRect line = visualRect(model()->index(row, 0));
    if (!line.isValid() || !hasBox(row))
        return {};
    return _boxSquare(line, m_margin, fontMetrics().height(),
                      style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this));
}

QRect PaintedRowList::buttonRect(int row, int button) const
{
    const QRect line = visualRect(model()->index(row, 0));
    if (!line.isValid() || button < 0 || button >= int(m_buttons.size()))
        return {};
    return _buttonSquare(line, button, int(m_buttons.size()));
}

int PaintedRowList::buttonAt(int row, const QPoint &pos) const
{
    // Both coordinates must fall in the square: in a tall row, a point above or below a button
    // belongs to the row itself.
    for (int b = 0; b < int(m_buttons.size()); ++b)
        if (buttonRect(row, b).contains(pos))
            return b;
    return kRowItself;
}

int PaintedRowList::boxColumnWidth() const
{
    return m_boxes ? 2 * kSide + style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) : kSide;
}

int PaintedRowList::textWidth(int width) const
{
    // In a row 400 wide with two buttons and no boxes, the texts get 400 - 12 - 12 - (2 * 32 + 8)
    // = 304. They run from 12 to 316, which leaves the gap of 8 before the first button at 324.
    const int buttons = m_buttons.empty() ? 0 : int(m_buttons.size()) * kButton + kTextGap;
    return width - boxColumnWidth() - kSide - buttons;
}

bool PaintedRowList::hasBox(int row) const
{
    return m_boxes && (model()->flags(model()->index(row, 0)) & Qt::ItemIsUserCheckable);
}

bool PaintedRowList::isTicked(int row) const
{
    return model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void PaintedRowList::setFocusedButton(int button)
{
    // Callers may step past either end: the value stays between the row itself and the last
    // button. The cast to int before the subtraction matters for a list without buttons, where the
    // upper bound must be -1 and not a huge unsigned number.
    button = std::clamp(button, int(kRowItself), int(m_buttons.size()) - 1);
    if (button == m_focusedButton)
        return;
    m_focusedButton = button;
    viewport()->update();
    sayFocus();
}

void PaintedRowList::triggerButton(int row, int button)
{
    // The one way out for clicks, keys and the menu. The checks let callers pass a row or a button
    // that no longer exists, and nothing is emitted then.
    if (row >= 0 && row < model()->rowCount() && button >= 0 && button < int(m_buttons.size()))
        emit buttonTriggered(row, button);
}

void PaintedRowList::activateRow(int row)
{
    if (m_rowsOpen && row >= 0 && row < model()->rowCount())
        emit rowActivated(row);
}

void PaintedRowList::toggleRow(int row)
{
    // The list keeps no tick of its own: the model is asked to change and stays the only holder of
    // the state. A partly checked row counts as not ticked, so it becomes checked.
    if (hasBox(row))
        model()->setData(model()->index(row, 0), isTicked(row) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

PaintedRowList::Hit PaintedRowList::hitAt(const QPoint &pos) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return {};
    Hit hit{at.row(), Part::row, kRowItself};
    // The box is tested first and takes the whole column left of the texts, over the row's full
    // height, so a near miss still ticks it. With an indicator of 16 that is 2 * 12 + 16 = 40
    // pixels. A row without a box gives this strip to the row itself.
    if (hasBox(at.row()) && pos.x() < visualRect(at).left() + boxColumnWidth())
        hit.part = Part::box;
    else if ((hit.button = buttonAt(at.row(), pos)) != kRowItself)
        hit.part = Part::button;
    return hit;
}

void PaintedRowList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && rowKey(event, row)) {
        event->accept();
        return;
    }
    // Where rows open, Enter is the list's even without a current row: it never saves the form around it.
    if (m_rowsOpen && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    // Moving between rows (Up, Down, Page Up/Down, Home, End) is left to the view; currentChanged
    // then hears of it.
    QListView::keyPressEvent(event);
}

bool PaintedRowList::rowKey(QKeyEvent *event, int row)
{
    // Keypad Enter, and the arrow keys on macOS, arrive with the keypad modifier; left in, it
    // would fail the comparisons below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Must come before the test that turns modified keys away. Without buttons no menu opens, but
    // the key still counts as handled.
    if (mods == Qt::ShiftModifier && key == Qt::Key_F10) {
        openMenu(row, viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return true;
    }
    // Buttons' keys go before the fixed keys, so a button whose key is Space wins over ticking.
    // Where two buttons share a key, the first has it. The comparison is with a single key press,
    // so a sequence of several never matches.
    for (int b = 0; b < int(m_buttons.size()); ++b)
        if (!m_buttons[size_t(b)].key.isEmpty() &&
            m_buttons[size_t(b)].key == QKeySequence(QKeyCombination(mods, Qt::Key(key)))) {
            triggerButton(row, b);
            return true;
        }
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Right:
        if (m_buttons.empty())
            return false;
        // From the row itself (-1) the first step gives button 0. On the last button the clamp
        // holds it there, and the key is still consumed, so the view never acts on it.
        setFocusedButton(m_focusedButton + 1);
        return true;
    case Qt::Key_Left:
        if (m_buttons.empty())
            return false;
        setFocusedButton(m_focusedButton - 1);
        return true;
    case Qt::Key_Escape:
        // On the row itself Esc isn't the list's, and is passed on to the view.
        if (m_focusedButton == kRowItself)
            return false;
        setFocusedButton(kRowItself);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_focusedButton != kRowItself)
            triggerButton(row, m_focusedButton);
        else if (m_rowsOpen)
            activateRow(row);
        else
            return false;
        return true;
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (m_focusedButton != kRowItself)
            triggerButton(row, m_focusedButton);
        else if (hasBox(row))
            toggleRow(row);
        else
            return false;
        return true;
    default:
        return false;
    }
}

void PaintedRowList::mousePressEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // A press of another mouse button clears the pending click, so a left press interrupted by a
    // right one triggers nothing.
    m_pressed = event->button() == Qt::LeftButton ? hit : Hit{};
    // A click on a row's part puts the keyboard on the row itself.
    if (event->button() == Qt::LeftButton && hit.row >= 0 && m_focusedButton != kRowItself) {
        // Done before the view handles the press: that may move the current row, and
        // currentChanged would then announce a button that no longer has the keyboard.
        m_focusedButton = kRowItself;
        viewport()->update();
    }
    QListView::mousePressEvent(event);
}

void PaintedRowList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click ticks the box again, as on a check box; on a row or a button it is the
    // same click as the first.
    const Hit hit = hitAt(event->position().toPoint());
    // A double click arrives as press, release, double click, release. The box is recorded again,
    // so the second release unticks what the first ticked; an empty Hit matches no row, so
    // elsewhere the second release does nothing. The view's own handler is not called.
    m_pressed = event->button() == Qt::LeftButton && hit.part == Part::box ? hit : Hit{};
}

void PaintedRowList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    const Hit hit = hitAt(event->position().toPoint());
    // Taken and cleared before anything is emitted, so one press gives one click at most, whatever
    // the receivers do to the list. A press on button 0 released on button 1 differs in its button
    // and is dropped.
    const Hit pressed = std::exchange(m_pressed, Hit{});
    if (event->button() != Qt::LeftButton || hit.row < 0 || hit != pressed)
        return;
    switch (hit.part) {
    case Part::box:
        toggleRow(hit.row);
        break;
    case Part::button:
        triggerButton(hit.row, hit.button);
        break;
    case Part::row:
        activateRow(hit.row);
        break;
    case Part::none:
        break;
    }
}

void PaintedRowList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const Hit hit = hitAt(event->position().toPoint());
    setHover(hit.part == Part::button ? hit : Hit{});
}

void PaintedRowList::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    setHover({});
}

void PaintedRowList::setHover(const Hit &hover)
{
    if (hover == m_hover)
        return;
    // Only the old and the new button's squares are repainted, not the rows. An empty Hit has row
    // -1 and is skipped.
    for (const Hit &h : {m_hover, hover})
        if (h.row >= 0)
            viewport()->update(buttonRect(h.row, h.button));
    m_hover = hover;
}

void PaintedRowList::contextMenuEvent(QContextMenuEvent *event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    // The menu key has no position on a row, so it stands for the current one.
    const QModelIndex at = byMouse ? indexAt(event->pos()) : currentIndex();
    if (!at.isValid() || m_buttons.empty()) {
        // Ignored, the event goes on to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    if (byMouse)
        setCurrentIndex(at);
    openMenu(at.row(), byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(at).center()));
}

void PaintedRowList::openMenu(int row, const QPoint &globalPos)
{
    if (m_buttons.empty())
        return;
    QMenu menu(this);
    menu.setObjectName(objectName() + QStringLiteral("Menu"));
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int b = 0; b < int(m_buttons.size()); ++b) {
        const RowButton &button = m_buttons[size_t(b)];
        QAction *action = menu.addAction(glyphIcon(button.glyph, ink, 18), button.name);
        action->setShortcut(button.key);
        action->setData(b);
    }
    // exec() runs its own event loop, so the rows can change while the menu is open. The
    // persistent index follows its row: if one above row 3 goes, row 2 is triggered; if the row
    // itself goes or the model is reset, nothing is.
    const QPersistentModelIndex index = model()->index(row, 0);
    if (QAction *chosen = menu.exec(globalPos); chosen && index.isValid())
        triggerButton(index.row(), chosen->data().toInt());
}

void PaintedRowList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Measured before fitting, as a new width may change the heights fitHeight adds up.
    measure(false);
    fitHeight();
}

void PaintedRowList::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measure(true);
        // Laid out at once, not delayed, so the height fitted next goes with rows of the new font
        // or style.
        doItemsLayout();
        fitHeight();
    }
}

void PaintedRowList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    sayFocus();
}

void PaintedRowList::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // The keyboard's button loses its frame.
    viewport()->update();
}

void PaintedRowList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The item view has said the row; a button of it is said after.
    if (m_focusedButton != kRowItself)
        sayFocus();
}

void PaintedRowList::sayFocus() const
{
    // Only the widget with the keyboard may report focus; otherwise a button set from code would
    // pull a screen reader away from where the user is.
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    if (QAccessibleInterface *part = paintedRowPart(this, currentIndex().row(), m_focusedButton)) {
        QAccessibleEvent focus(part, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void PaintedRowList::fitHeight()
{
    // The height a list takes until its page gives it one, and the rows it shows at the least before it scrolls.
    constexpr int kFirstLimit = 480;
    constexpr int kLeastRowsShown = 3;
    const int limit = m_heightLimit > 0 ? m_heightLimit : kFirstLimit;
    const int frames = 2 * frameWidth();
    // There may be no model yet: the constructor sets the style sheet, which can bring a style
    // change here, before it sets the model.
    const int rows = model() ? model()->rowCount() : 0;
    int height = frames;
    int counted = 0;
    // Only the rows up to the limit are measured.
    while (counted < rows && height <= limit)
        height += sizeHintForRow(counted++);
    // With a limit of 480, frames of 2 and rows of 50, five rows give 252 and the list takes just
    // that. With a thousand rows the loop stops at 502 after ten, and the list takes 480. With
    // rows of 200, three need 602, which wins over the limit.
    if (height > limit) {
        int least = frames;
        for (int row = 0; row < std::min(rows, kLeastRowsShown); ++row)
            least += sizeHintForRow(row);
        height = std::max(limit, least);
    }
    // Setting the height brings a resize event, which calls this again; the test ends that round
    // once the height is settled.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

// ---- the rows' painter

PaintedListRowDelegate::PaintedListRowDelegate(PaintedRowList *list, int margin)
    : PaintedRowDelegate(list), m_list(list), m_margin(margin)
{
    // boxRect uses the list's copy and paintBox the delegate's, so both must hold the same value
    // for the box to be reported where it is painted.
    list->m_margin = margin;
}

QSize PaintedListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int buttons = m_list->buttons().empty() ? 0 : kButton;
    // With a margin of 10 and texts 18 high, a row is 38 tall without buttons, and 32 + 20 = 52
    // with them.
    return {240, std::max(2 * m_margin + textHeight(option, index), buttons + 2 * m_margin)};
}

void PaintedListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The current row shows its focus frame, so a key is seen to act on that row before any is chosen; while one of
    // its buttons has the keyboard, that button shows it instead.
    const bool onButton = m_list->focusedButton() != PaintedRowList::kRowItself &&
                          (option.state & QStyle::State_HasFocus);
    const RowInk ink = paintBackground(painter, option, index, onButton ? Backdrop::panel : Backdrop::panelAndFocus);
    // Rows share one painter: the pen, font and antialiasing set below would carry over to the
    // next row without this.
    painter->save();
    paintBox(painter, option, index);
    paintButtons(painter, option, index);
    // The column is left free even in a row without a box, so the texts of all rows line up.
    const int left = option.rect.left() + m_list->boxColumnWidth();
    const QRect area(left, option.rect.top() + m_margin, m_list->textWidth(option.rect.width()),
                     option.rect.height() - 2 * m_margin);
    paintTexts(painter, option, index, area, ink);
    // The list's frame closes the last row.
    if (index.row() + 1 < index.model()->rowCount())
        paintDivider(painter, option);
    painter->restore();
}

void PaintedListRowDelegate::paintBox(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    if (!m_list->hasBox(index.row()))
        return;
    QStyleOptionViewItem box(option);
    const int side = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, m_list);
    box.rect = _boxSquare(option.rect, m_margin, QFontMetrics(option.font).height(), side);
    // Focus is removed so the style draws no frame at the box, and both tick states are cleared
    // first so that exactly one is set.
    box.state = (option.state & ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off)) |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    m_list->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_list);
}

void PaintedListRowDelegate::paintButtons(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    const std::vector<RowButton> &buttons = m_list->buttons();
    const QColor ink = option.palette.color(QPalette::ButtonText);
    const int count = int(buttons.size());
    for (int b = 0; b < count; ++b) {
        const QRect square = _buttonSquare(option.rect, b, count);
        const bool hovered = m_list->m_hover.row == index.row() && m_list->m_hover.button == b;
        // The view gives State_HasFocus to the current row alone, so the same button in other rows
        // stays plain.
        const bool focused = (option.state & QStyle::State_HasFocus) && m_list->focusedButton() == b;
        if (hovered || focused) {
            QColor shade = option.palette.color(QPalette::Highlight);
            // A button both hovered and focused takes the stronger shade and keeps its frame.
            shade.setAlpha(hovered ? 40 : 24);
            QPainterPath round;
            // The frame is 2 wide and reaches 1 beyond its path, so an inset of 1.5 keeps it
            // inside the square.
            round.addRoundedRect(QRectF(square).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(round, shade);
            if (focused)
                painter->strokePath(round, QPen(option.palette.color(QPalette::Highlight), 2));
        }
        const int inset = (kButton - kGlyph) / 2;
        glyphIcon(buttons[size_t(b)].glyph, ink, kGlyph).paint(painter, square.adjusted(inset, inset, -inset, -inset));
    }
}

bool PaintedListRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        // The event's position is in viewport coordinates, as buttonAt expects. Off the buttons,
        // the base class handles the tooltip.
        const int button = m_list->buttonAt(index.row(), event->pos());
        if (button != PaintedRowList::kRowItself) {
            QToolTip::showText(event->globalPos(), m_list->buttons()[size_t(button)].name, view);
            return true;
        }
    }
    return PaintedRowDelegate::helpEvent(event, view, option, index);
}

void PaintedListRowDelegate::paintLine(QPainter *painter, const QRect &area, int *y, const QString &text,
                                       const QFont &font, const QColor &colour, int spacing)
{
    // Lines are stacked by calling this repeatedly with the same y: from 10, a font 18 high and a
    // spacing of 4 put the next line at 32.
    const QFontMetrics fm(font);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(QRect(area.left(), *y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(text, Qt::ElideRight, area.width()));
    *y += fm.height() + spacing;
}

void PaintedListRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    PaintedRowDelegate::initStyleOption(option, index);
    // Must follow the base call, which sets this feature when the model gives a check state; kept,
    // it could bring a second box beside the one paintBox draws.
    option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
}
