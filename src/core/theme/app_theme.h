#pragma once

#include "core/settings/settings_map.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <vector>

enum class ThemeMode
{
    system,
    light,
    dark,
};

enum class Brightness
{
    light,
    dark,
};

// One of the eight accent colours a company can pick; its key is what the settings store.
struct AccentChoice {
    QString key;
    QString label;
    QColor color;
};

const std::vector<AccentChoice> &accentChoices();
QString accentKeyFromSettings(const SettingsMap &settings);
QColor accentColorFromSettings(const SettingsMap &settings);
ThemeMode themeModeFromSettings(const SettingsMap &settings);
// Qt 6.4 cannot ask the desktop for its colour scheme, so following the system shows the light theme.
Brightness brightnessFor(ThemeMode mode);

// The colours of one theme, generated from the accent as seed.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor background;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor error;
    QColor onError;
    // Roles a plain palette lacks, derived from fixed hues at the scheme's brightness: good news (a finished
    // step), a caution banner (its fill, border and text), and the navigation side bar.
    QColor success;
    // A surface tinted with good news (a form that adds up).
    QColor successContainer;
    QColor banner;
    QColor bannerOutline;
    QColor onBanner;
    QColor navigation;
    QColor onNavigation;
    QColor shadow;
};

// The weight the theme draws a checked button's label at (a chosen segment or chip), inside a border wider than an
// unchecked button's.
inline constexpr QFont::Weight kCheckedButtonWeight = QFont::DemiBold;

// A window's look: the palette for the Fusion style, the style sheet for cards, fields and bars, and the font:
// the platform's own, then indianScriptFamilies() for the characters it lacks.
struct AppTheme {
    Brightness brightness = Brightness::light;
    ColorScheme scheme;
    QPalette palette;
    QString styleSheet;
    QFont font;
};

// The families that draw the Indian scripts (Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu,
// Kannada, Malayalam): Noto's UI cut, whose lines are no taller than Latin text's, installed by
// scripts/install-deps. Windows and printed documents fall back to them, so names in those scripts show and
// print as letters instead of boxes.
const QStringList &indianScriptFamilies();

ColorScheme colorSchemeFromSeed(const QColor &seed, Brightness brightness);
AppTheme buildAppTheme(Brightness brightness, const QColor &accent);

// The scheme the window shows now (the light default until a window applies one). Screens read the roles
// a QPalette has no slot for here, to tint icons; frames take them from the style sheet's roles.
const ColorScheme &currentColorScheme();
void setCurrentColorScheme(const ColorScheme &scheme);
