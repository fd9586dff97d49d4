#pragma once

class QLayout;

class QWidget;

// Takes every item out of `layout`, and out of the layouts nested in it, and deletes the widgets they held but
// `keep`: at once, or hidden and taken out of their parent now and deleted with `deleteLater` where one of them may be inside its own signal (a
// card's menu that rebuilds the list it is in).
enum class WidgetDeletion
{
    now,
    later,
};
void clearLayoutItems(QLayout *layout, WidgetDeletion deletion = WidgetDeletion::now, const QWidget *keep = nullptr);
