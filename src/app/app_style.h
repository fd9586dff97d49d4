#pragma once

#include <QProxyStyle>

// The program's widget style: Fusion, except that a drop-down list is not taken by the mouse wheel on its way
// over a form. Turning the wheel over a drop-down the user has not clicked into scrolls the page, as it does over
// a text field, instead of quietly choosing another state, tax rate or unit; once the drop-down has the focus
// (clicked or tabbed into) the wheel steps through its choices as before.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
