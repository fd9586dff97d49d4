#include "features/common/painted_rows.h"

#include <QApplication>
#include <QListView>
#include <QPainter>

RowInk PaintedRowDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index, Backdrop backdrop) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = {};
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    if (backdrop == Backdrop::panel)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    else
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    RowInk ink;
    ink.selected = option.state & QStyle::State_Selected;
    ink.text = option.palette.color(ink.selected ? QPalette::HighlightedText : QPalette::Text);
    ink.secondary = ink.selected ? ink.text : option.palette.color(QPalette::PlaceholderText);
    return ink;
}

void PaintedRowDelegate::paintDivider(QPainter *painter, const QStyleOptionViewItem &option)
{
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
}

QListView *paintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(objectName);
    list->setModel(model);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    return list;
}
