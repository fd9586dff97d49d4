#pragma once

#include "core/settings/settings_map.h"

#include <QColor>
#include <QPalette>
#include <QString>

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
    QColor shadow;
};

// A window's look: the palette for the Fusion style and the style sheet for cards, fields and bars.
struct AppTheme {
    Brightness brightness = Brightness::light;
    ColorScheme scheme;
    QPalette palette;
    QString styleSheet;
};

ColorScheme colorSchemeFromSeed(const QColor &seed, Brightness brightness);
AppTheme buildAppTheme(Brightness brightness, const QColor &accent);
