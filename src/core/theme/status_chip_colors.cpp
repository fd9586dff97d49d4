/*
 * Maps a status tone and a brightness to a text and fill pair. The two-argument overload holds the
 * whole palette; the one-argument overload reads the current scheme, judges it by its background
 * and hands over to the first.
 */
#include "core/theme/status_chip_colors.h"

ChipColors chipColors(StatusTone tone, Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    switch (tone) {
    case StatusTone::waiting:
        return light ? ChipColors{QColor(0x15, 0x65, 0xC0), QColor(0xE3, 0xF2, 0xFD)}
                     : ChipColors{QColor(0x90, 0xCA, 0xF9), QColor(0x10, 0x2E, 0x4A)};
    case StatusTone::partway:
        return light ? ChipColors{QColor(0xE6, 0x51, 0x00), QColor(0xFF, 0xF3, 0xE0)}
                     : ChipColors{QColor(0xFF, 0xB7, 0x4D), QColor(0x42, 0x2A, 0x0E)};
    case StatusTone::done:
        return light ? ChipColors{QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)}
                     : ChipColors{QColor(0x81, 0xC7, 0x84), QColor(0x1B, 0x3A, 0x1E)};
    case StatusTone::alert:
        return light ? ChipColors{QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE)}
                     : ChipColors{QColor(0xEF, 0x9A, 0x9A), QColor(0x4A, 0x1C, 0x1C)};
    // Cancelled leaves the switch for the grey pair below, which also catches a value outside the
    // enumerators, so that each path returns a colour.
    case StatusTone::cancelled:
        break;
    }
    return light ? ChipColors{QColor(0x61, 0x61, 0x61), QColor(0xEE, 0xEE, 0xEE)}
                 : ChipColors{QColor(0xBD, 0xBD, 0xBD), QColor(0x33, 0x33, 0x33)};
}

ChipColors chipColors(StatusTone tone)
{
    const ColorScheme &scheme = currentColorScheme();
    // HSL lightness decides, and a background at exactly 0.5 counts as light.
    return chipColors(tone, scheme.background.lightnessF() < 0.5 ? Brightness::dark : Brightness::light);
}
