#pragma once

#include "features/common/icons.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <optional>

// A list row of two lines: an icon in the highlight colour at the left, the row's text in semi-bold over a
// second line in the placeholder colour (both elided), and an optional mark at the right (a check on the
// chosen row). Selected rows draw everything in the highlighted-text colour.
// Paints a two-line row's content over its background in `box`: the icon, an optional mark at the right, the
// title in semi-bold in `text` and the subtitle in `secondary`, both elided.
struct TwoLineRowContent
{
    Glyph glyph;
    int iconSize = 24;
    QString title;
    QString subtitle;
    std::optional<Glyph> mark{};
    QColor markColour{};
};
void paintTwoLineRow(QPainter *painter, const QStyleOptionViewItem &option, bool selected, const QColor &text,
                     const QColor &secondary, const TwoLineRowContent &content);

class TwoLineRowDelegate : public QStyledItemDelegate
{
public:
    // `subtitleRole` holds the second line; `markRole`, when given, is true on rows that show `mark`.
    TwoLineRowDelegate(Glyph glyph, int iconSize, int subtitleRole, QObject *parent = nullptr);
    // A row of text only, for long searchable lists: no icon, the title in the list's own font over the second
    // line, or alone and centred when there is none; 12 px in from each side, two lines and 14 px high.
    explicit TwoLineRowDelegate(int subtitleRole, QObject *parent = nullptr);
    void setMark(Glyph glyph, int role, std::optional<QColor> colour = std::nullopt);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    std::optional<Glyph> m_glyph; // none: a row of text only
    int m_iconSize = 0;
    int m_subtitleRole;
    std::optional<Glyph> m_mark;
    int m_markRole = -1;
    std::optional<QColor> m_markColour;
};
