#pragma once

#include <QAbstractListModel>
#include <QColor>
#include "features/common/painted_rows.h"

// The dense rows of the report lists (stock, ageing, registers, bills): an optional round avatar with an
// initial or an icon, a title, optional lines under it, and a figure at the right with an optional smaller
// line under it, each in an optional colour. Rows are painted, never made of widgets, so a list of tens of
// thousands shows its first page at once.
namespace reportrows {
enum Role
{
    subtitleRole = Qt::UserRole + 100, // QString; none when empty; a line break starts a second line
    subtitleColorRole,                 // QColor; the secondary text colour when invalid
    trailingRole,                      // QString at the right
    trailingColorRole,                 // QColor; the text colour when invalid
    trailingBoldRole,                  // bool: bold instead of semi-bold
    avatarRole,                        // QString: the initial in a round badge; none when empty
    idRole,                            // qlonglong: what a click opens
    headerRole,                        // bool: a section heading (the title alone, small and bold)
    iconRole,                          // QIcon at the left, in place of an avatar
    trailingSubRole,                   // QString under the figure at the right, smaller; none when empty
    trailingSubColorRole,              // QColor; the secondary text colour when invalid
};
}

class ReportRowDelegate : public PaintedRowDelegate
{
    Q_OBJECT
public:
    using PaintedRowDelegate::PaintedRowDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
