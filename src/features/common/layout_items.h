#pragma once

class QLayout;

// Takes every item out of `layout` and deletes the widgets they held: at once, or with `deleteLater` where one of
// them may be inside its own signal (a card's menu that rebuilds the list it is in).
enum class WidgetDeletion
{
    now,
    later,
};
void clearLayoutItems(QLayout *layout, WidgetDeletion deletion = WidgetDeletion::now);
