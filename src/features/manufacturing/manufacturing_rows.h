#pragma once

#include "core/theme/status_chip_colors.h"
#include "features/common/icons.h"

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// Pieces shared by the recipe, production and job-work lists.

// A round badge with the glyph in the tone's text colour on its fill.
QLabel *makeToneBadge(Glyph glyph, StatusTone tone, QWidget *parent);

// A list row: the badge, a title over a subtitle, and an optional trailing widget. `titleLabel` and
// `subtitleLabel` receive the two labels ("rowTitle", "rowSubtitle").
QWidget *makeListRow(QLabel *badge, const QString &title, const QString &subtitle, QWidget *trailing,
                     QLabel **titleLabel = nullptr, QLabel **subtitleLabel = nullptr);
