#pragma once

#include "features/common/painted_rows.h"

#include <QListView>
#include <QString>

#include <cstdint>
#include <vector>

// One row of a list of parties: a round avatar with the name's initial, the name, a subtitle and an amount at
// the right (green, red or plain), with an optional small word under the amount.
struct PartyRowView
{
    enum class Tone { plain, good, bad };
    // What stands at the left: the initial in a round avatar, or an arrow for money going out or coming in.
    enum class Leading { avatar, arrowOut, arrowIn };

    int64_t id = 0;
    QString name;
    QString subtitle;
    bool subtitleMuted = false; // drawn in the secondary colour
    QString amount;
    Tone tone = Tone::plain;
    QString note; // small, under the amount
    Leading leading = Leading::avatar;
};

class PartyRowsModel : public RowsModel<PartyRowView>
{
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, subtitleRole, mutedRole, amountRole, toneRole, noteRole, initialRole, leadingRole };
    using RowsModel::RowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

class PartyRowDelegate : public PaintedRowDelegate
{
public:
    using PaintedRowDelegate::PaintedRowDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A frameless list of party rows that paints only what is visible; a click or Enter emits `activated`.
QListView *makePartyRowsView(PartyRowsModel *model, const QString &objectName, QWidget *parent);
