#pragma once

#include <QAbstractListModel>
#include <QColor>
#include "features/common/painted_rows.h"

// The dense rows of the report lists (stock, ageing): an optional round avatar with an initial, a title, an
// optional line under it, and a figure at the right, each in an optional colour. Rows are painted, never
// made of widgets, so a list of tens of thousands shows its first page at once.
namespace reportrows {
enum Role
{
    subtitleRole = Qt::UserRole + 100, // QString; none when empty
    subtitleColorRole,                 // QColor; the secondary text colour when invalid
    trailingRole,                      // QString at the right
    trailingColorRole,                 // QColor; the text colour when invalid
    trailingBoldRole,                  // bool: bold instead of semi-bold
    avatarRole,                        // QString: the initial in a round badge; none when empty
    idRole,                            // qlonglong: what a click opens
    headerRole,                        // bool: a section heading (the title alone, small and bold)
    iconRole,                          // QIcon at the left, in place of an avatar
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
