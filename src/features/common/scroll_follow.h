#pragma once

class QScrollArea;

// Scrolls `area` to each widget inside it that takes the keyboard focus, by Tab or by a form moving the focus to a
// refused field, so the field being typed into is always in view. A widget focused by a press of the mouse is where
// the pointer is, and the page stays still under the press.
void followFocus(QScrollArea *area);
