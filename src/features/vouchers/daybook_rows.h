#pragma once

#include "core/export/daybook_display_options.h"
#include "core/settings/settings_map.h"
#include "data/database/vouchers/daybook_queries.h"
#include "features/common/painted_rows.h"

// The day book's rows, painted: the window of rows the screen holds and how each is drawn.

// The rows of the day book's window. Only the rows in view are painted; the model holds at most the window.
class DaybookRowsModel : public RowsModel<DaybookRow>
{
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        amountRole,
        cancelledRole,
        moneyInRole,
    };
    using RowsModel::RowsModel;

    // The settings name a sale (its invoice prefix); the options add to the second line.
    void setLook(const SettingsMap &settings, const DaybookDisplayOptions &options);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    SettingsMap m_settings;
    DaybookDisplayOptions m_options;
};

// A row: the avatar (the direction of the money, or grey with a no-entry sign when cancelled), the title and
// second line, the amount (struck through when cancelled) and the menu button.
class DaybookRowDelegate : public PaintedRowDelegate
{
public:
    using PaintedRowDelegate::PaintedRowDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The menu button's place in a row.
    static QRect menuRect(const QRect &row);
};
