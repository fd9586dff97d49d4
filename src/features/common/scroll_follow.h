#pragma once

class QScrollArea;

// Scrolls `area` to each widget inside it that takes the keyboard focus, by Tab, by a click or by a form
// moving the focus to a refused field, so the field being typed into is always in view.
void followFocus(QScrollArea *area);
