#pragma once

#include "core/theme/app_theme.h"

#include <QColor>

// Where a document stands along its chain, as its status chip colours it: still waiting (blue), part-way
// along (orange), at the chain's end (green), cancelled (grey); late or in trouble (red).
enum class StatusTone
{
    waiting,
    partway,
    done,
    cancelled,
    alert,
};

struct ChipColors
{
    QColor fg;
    QColor bg;
};

// The chip colours of a tone: pale fills with dark text in the light theme, dark fills with pale text in the
// dark one.
ChipColors chipColors(StatusTone tone, Brightness brightness);
// The same for the scheme the window shows now.
ChipColors chipColors(StatusTone tone);
