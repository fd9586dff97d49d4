#pragma once

#include "core/theme/app_theme.h"

#include <QColor>

// The colours that carry meaning in the reports and on the business health page: light tints for figure
// cards (good news, bad news, caution, information, cash, neutral, a notice) with the text that stands on
// them, and the strong colours of warnings, amounts and bars. The light theme uses the usual status hues; the
// dark theme deep tones of the same hues, so the meaning stays while the page stays dark.
struct StatusColors
{
    QColor goodFill;
    QColor badFill;
    QColor cautionFill;
    QColor infoFill;
    QColor cashFill;
    QColor neutralFill;
    QColor noticeFill;
    QColor onFill;
    QColor onFillSecondary;

    QColor lowStock;   // at or below minimum stock
    QColor negative;   // below zero
    QColor goodAmount; // what others owe the business
    QColor badAmount;  // what the business owes

    QColor barGood;
    QColor barCaution;
    QColor barBad;
    QColor barTrack;
};

const StatusColors &statusColors(Brightness brightness);
// The colours for the scheme the window shows now.
const StatusColors &currentStatusColors();
