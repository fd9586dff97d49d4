#pragma once

class QWidget;

// Draws `widget` again in the style its properties now pick ("selected", "role", "filled"): a property change only
// restyles a widget once the style has been told to look again. With `children`, every widget inside it too.
void restyle(QWidget *widget, bool children = false);
