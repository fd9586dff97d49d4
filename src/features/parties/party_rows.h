#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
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

class PartyRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, subtitleRole, mutedRole, amountRole, toneRole, noteRole, initialRole, leadingRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<PartyRowView> rows);
    const std::vector<PartyRowView> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<PartyRowView> m_rows;
};

class PartyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A frameless list of party rows that paints only what is visible; a click or Enter emits `activated`.
QListView *makePartyRowsView(PartyRowsModel *model, const QString &objectName, QWidget *parent);
