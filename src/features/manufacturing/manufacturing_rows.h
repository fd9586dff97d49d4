#pragma once

#include "core/theme/status_chip_colors.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CompanyContext;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Pieces shared by the recipe, production and job-work lists.

// A round badge with the glyph in the tone's text colour on its fill.
QLabel *makeToneBadge(Glyph glyph, StatusTone tone, QWidget *parent);

// A list row: the badge, a title over a subtitle, and an optional trailing widget. `titleLabel` and
// `subtitleLabel` receive the two labels ("rowTitle", "rowSubtitle").
QWidget *makeListRow(QLabel *badge, const QString &title, const QString &subtitle, QWidget *trailing,
                     QLabel **titleLabel = nullptr, QLabel **subtitleLabel = nullptr);
