/*
 * Checks how stored settings become a theme: the accent and mode readers turn a settings map into
 * a colour and a ThemeMode, and buildAppTheme turns a brightness and a seed colour into a palette,
 * a style sheet and a font. The builder is given literal colours, so its tests do not depend on
 * the readers. The font test also needs the script fonts installed on the machine that runs it.
 */
#include "core/theme/app_theme.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace app_theme_test {

TEST(AppTheme, AccentAndModeReadersFallBackToBlueAndSystem)
{
    EXPECT_EQ(accentKeyFromSettings({}), "blue");
    EXPECT_EQ(accentColorFromSettings({}), QColor("#1565C0"));
    // Keys must match exactly, so a capital letter is as unknown as a made-up name.
    for (const char *other : {"Blue", "magenta", ""})
        EXPECT_EQ(accentKeyFromSettings({{"accent_color", other}}), "blue") << other;
    EXPECT_EQ(accentColorFromSettings({{"accent_color", "pink"}}), QColor("#AD1457"));
    ASSERT_EQ(accentChoices().size(), 8u);
    EXPECT_EQ(accentChoices()[2].label, "Teal");

    EXPECT_EQ(themeModeFromSettings({}), ThemeMode::system);
    EXPECT_EQ(themeModeFromSettings({{"theme_mode", "Dark"}}), ThemeMode::system);
    EXPECT_EQ(themeModeFromSettings({{"theme_mode", "dark"}}), ThemeMode::dark);
    EXPECT_EQ(themeModeFromSettings({{"theme_mode", "light"}}), ThemeMode::light);
    EXPECT_EQ(brightnessFor(ThemeMode::system), Brightness::light);
}

TEST(AppTheme, LightPageBackgroundIsFixedAndDarkFollowsTheSeed)
{
    const AppTheme light = buildAppTheme(Brightness::light, QColor("#2E7D32"));
    EXPECT_EQ(light.palette.color(QPalette::Window), QColor("#F5F7FA"));
    // Only the hue is compared, which leaves the theme free to change the seed's saturation and
    // lightness.
    EXPECT_EQ(light.palette.color(QPalette::Highlight).hslHue(), QColor("#2E7D32").hslHue());
    const AppTheme dark = buildAppTheme(Brightness::dark, QColor("#2E7D32"));
    // Lightness runs from 0 to 255, so these bounds ask for a dark page under pale text without
    // fixing the shades.
    EXPECT_LT(dark.palette.color(QPalette::Window).lightness(), 40);
    EXPECT_GT(dark.palette.color(QPalette::Text).lightness(), 200);
    EXPECT_TRUE(dark.styleSheet.contains("border-radius: 12px"));
}

// The window's font is the platform's, falling back to the Indian scripts' families that the installer puts
// in, so a name in Devanagari or Tamil resolves to letters before the platform's own choice of fallback.
TEST(AppTheme, TheFontFallsBackToTheIndianScriptsFamilies)
{
    const QFont platform = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QStringList families = buildAppTheme(Brightness::light, QColor("#1565C0")).font.families();
    ASSERT_EQ(families.size(), 1 + indianScriptFamilies().size()) << families.join(", ").toStdString();
    // A QFont may hold a list of families or none, so family() stands in when the list is empty.
    EXPECT_EQ(families.front(), platform.families().value(0, platform.family()));
    EXPECT_EQ(families.mid(1), indianScriptFamilies());
    EXPECT_EQ(buildAppTheme(Brightness::dark, QColor("#1565C0")).font.pointSizeF(), platform.pointSizeF());
    for (const QString &family : indianScriptFamilies())
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString() << ": run scripts/install-deps";
}

} // namespace app_theme_test
