/*
 * Turns the stored accent and theme mode into a complete window look. The settings readers resolve
 * a colour and a mode, brightnessFor reduces the mode to light or dark, and buildAppTheme derives
 * the scheme with colorSchemeFromSeed, then fills the palette and the style sheet from it. Nearly
 * every derived colour goes through _tone, which fixes how light it looks whatever the hue. One
 * shared scheme sits behind currentColorScheme; buildAppTheme does not touch it, so the caller has
 * to pass the new scheme to setCurrentColorScheme itself.
 */
#include "core/theme/app_theme.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace {

// CIE L* (0 to 100) of an sRGB colour: how light it looks, the same for every hue.
double _perceivedLightness(const QColor &color)
{
    // Undoes the sRGB transfer curve first, because the luminance weights below hold only for
    // linear light.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white has a luminance of 1 and black of 0.
    const double y = 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    // Near black the cube root is replaced by a straight line, as CIE defines it. White gives 116
    // * 1 - 16 = 100.
    return y <= 216.0 / 24389.0 ? y * 24389.0 / 27.0 : 116.0 * std::cbrt(y) - 16.0;
}

// A colour of the seed's hue and (scaled) saturation that looks as light as `tone` (L*, 0 to 100). HSL
// lightness alone would make a teal or green at 40 % far brighter than a blue at 40 %.
QColor _tone(const QColor &seed, int tone, double saturationScale = 1.0)
{
    const QColor hsl = seed.toHsl();
    // Qt reports a hue of -1 for greys, which fromHslF does not accept. Their saturation is 0, so
    // the hue put in its place does not show.
    const double hue = hsl.hslHueF() < 0 ? 0.0 : hsl.hslHueF();
    const double saturation = std::min(1.0, hsl.hslSaturationF() * saturationScale);
    // Bisection works because, at a fixed hue and saturation, perceived lightness never falls as
    // HSL lightness rises. The wanted value stays between low and high; 24 halvings narrow the gap
    // to about 0.00000006, finer than the 16 bits QColor keeps per channel.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        if (_perceivedLightness(QColor::fromHslF(hue, saturation, middle)) < tone)
            low = middle;
        else
            high = middle;
    }
    return QColor::fromHslF(hue, saturation, (low + high) / 2).toRgb();
}

// Fixed hues for good news and for caution banners; their tones follow the scheme's brightness.
const QColor _successHue(0x2E, 0x7D, 0x32);
// Only hue and saturation of these two matter: _tone discards their own lightness and finds the
// one asked for.
const QColor _bannerHue(0xF0, 0xA0, 0x00);

// Built on the first call, which spares it any dependence on the order of static initialisation.
// Later assignments take no lock, so reads and writes belong on one thread. The seed equals the
// "blue" accent and must change together with it.
ColorScheme &_current()
{
    static ColorScheme scheme = colorSchemeFromSeed(QColor(0x15, 0x65, 0xC0), Brightness::light);
    return scheme;
}

QString _rgba(const QColor &color, double opacity = 1.0)
{
    // The opacity multiplies the colour's own alpha, so an opaque blue accent at 0.6 gives
    // "rgba(21, 101, 192, 0.60)". QString::number ignores the locale and keeps the decimal point;
    // a decimal comma would split the value into a fifth argument.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(opacity * color.alphaF(), 'f', 2));
}

} // namespace

const std::vector<AccentChoice> &accentChoices()
{
    // The first entry doubles as the last-resort colour in accentColorFromSettings, and the key
    // "blue" is the fallback in accentKeyFromSettings, so keep blue first and its key unchanged.
    // Changing another key would make companies that stored it fall back to blue.
    static const std::vector<AccentChoice> choices{
        {QStringLiteral("blue"), QStringLiteral("Blue"), QColor(0x15, 0x65, 0xC0)},
        {QStringLiteral("indigo"), QStringLiteral("Indigo"), QColor(0x39, 0x49, 0xAB)},
        {QStringLiteral("teal"), QStringLiteral("Teal"), QColor(0x00, 0x79, 0x6B)},
        {QStringLiteral("green"), QStringLiteral("Green"), QColor(0x2E, 0x7D, 0x32)},
        {QStringLiteral("orange"), QStringLiteral("Orange"), QColor(0xE6, 0x51, 0x00)},
        {QStringLiteral("red"), QStringLiteral("Red"), QColor(0xC6, 0x28, 0x28)},
        {QStringLiteral("purple"), QStringLiteral("Purple"), QColor(0x6A, 0x1B, 0x9A)},
        {QStringLiteral("pink"), QStringLiteral("Pink"), QColor(0xAD, 0x14, 0x57)},
    };
    return choices;
}

QString accentKeyFromSettings(const SettingsMap &settings)
{
    const QString stored = settings.value(QStringLiteral("accent_color"));
    // The match is exact, case included: "Blue" is not a key and gives the fallback. The returned
    // key is therefore one from the list.
    for (const AccentChoice &choice : accentChoices()) {
        if (choice.key == stored)
            return stored;
    }
    return QStringLiteral("blue");
}

QColor accentColorFromSettings(const SettingsMap &settings)
{
    const QString key = accentKeyFromSettings(settings);
    for (const AccentChoice &choice : accentChoices()) {
        if (choice.key == key)
            return choice.color;
    }
    // Not reached while "blue" is in the list, since the key looked up is a listed one; it keeps
    // the function total.
    return accentChoices().front().color;
}

ThemeMode themeModeFromSettings(const SettingsMap &settings)
{
    const QString stored = settings.value(QStringLiteral("theme_mode"));
    if (stored == QLatin1String("light"))
        return ThemeMode::light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    // Any other text, a missing value included, means following the system.
    return ThemeMode::system;
}

Brightness brightnessFor(ThemeMode mode) { return mode == ThemeMode::dark ? Brightness::dark : Brightness::light; }

// Tones are chosen in pairs, a fill and the ink drawn on it, far enough apart to stay readable for
// every accent. The third argument of _tone tones down the accent's saturation, so surfaces and
// text carry only a hint of it. Changing one tone of a pair means checking the other.
ColorScheme colorSchemeFromSeed(const QColor &seed, Brightness brightness)
{
    ColorScheme s;
    if (brightness == Brightness::light) {
        // Tone 40 is a luminance of ((40 + 16) / 116)^3, about 0.11, so white ink on it has a
        // contrast of about 1.05 / 0.16, or 6.5 to 1, whichever accent is picked.
        s.primary = _tone(seed, 40);
        s.onPrimary = Qt::white;
        s.primaryContainer = _tone(seed, 90, 0.7);
        s.onPrimaryContainer = _tone(seed, 12);
        // Fixed, not tinted by the accent. At about L* 97 it lies just below the surface at 99, so
        // cards stand out from the window.
        s.background = QColor(0xF5, 0xF7, 0xFA);
        s.surface = _tone(seed, 99, 0.25);
        s.onSurface = _tone(seed, 12, 0.1);
        s.onSurfaceVariant = _tone(seed, 32, 0.15);
        s.surfaceVariant = _tone(seed, 93, 0.2);
        s.outline = _tone(seed, 50, 0.12);
        s.outlineVariant = _tone(seed, 80, 0.15);
        // Error colours do not follow the seed, so a red or a green accent leaves their meaning
        // alone.
        s.error = QColor(0xBA, 0x1A, 0x1A);
        s.onError = Qt::white;
        s.success = _tone(_successHue, 40);
        s.successContainer = _tone(_successHue, 95);
        s.banner = _tone(_bannerHue, 94);
        s.bannerOutline = _tone(_bannerHue, 78);
        s.onBanner = _tone(_bannerHue, 25);
        // In the light scheme the side bar is filled with the accent itself; the dark one uses a
        // muted, near-black tone of it.
        s.navigation = s.primary;
        s.onNavigation = s.onPrimary;
    } else {
        // The dark scheme turns the pairs round: light fills with dark ink for the accent, dark
        // containers with light ink. Tone 78 against 18 is a contrast of roughly 7.7 to 1.
        s.primary = _tone(seed, 78, 0.75);
        s.onPrimary = _tone(seed, 18);
        s.primaryContainer = _tone(seed, 30, 0.85);
        s.onPrimaryContainer = _tone(seed, 90, 0.6);
        // The window stays darker than the cards here as well, 7 against 11.
        s.background = _tone(seed, 7, 0.2);
        s.surface = _tone(seed, 11, 0.2);
        s.onSurface = _tone(seed, 90, 0.1);
        s.onSurfaceVariant = _tone(seed, 78, 0.15);
        s.surfaceVariant = _tone(seed, 22, 0.2);
        s.outline = _tone(seed, 60, 0.12);
        s.outlineVariant = _tone(seed, 30, 0.15);
        s.error = QColor(0xFF, 0xB4, 0xAB);
        s.onError = QColor(0x69, 0x00, 0x05);
        s.success = _tone(_successHue, 80);
        s.successContainer = _tone(_successHue, 22, 0.6);
        s.banner = _tone(_bannerHue, 22, 0.6);
        s.bannerOutline = _tone(_bannerHue, 40, 0.6);
        s.onBanner = _tone(_bannerHue, 90);
        s.navigation = _tone(seed, 16, 0.35);
        s.onNavigation = _tone(seed, 92, 0.3);
    }
    s.shadow = Qt::black;
    return s;
}

const QStringList &indianScriptFamilies()
{
    static const QStringList families{
        QStringLiteral("Noto Sans Devanagari UI"), QStringLiteral("Noto Sans Bengali UI"),
        QStringLiteral("Noto Sans Gurmukhi UI"),   QStringLiteral("Noto Sans Gujarati UI"),
        QStringLiteral("Noto Sans Oriya UI"),      QStringLiteral("Noto Sans Tamil UI"),
        QStringLiteral("Noto Sans Telugu UI"),     QStringLiteral("Noto Sans Kannada UI"),
        QStringLiteral("Noto Sans Malayalam UI")};
    return families;
}

// Needs a running QGuiApplication for the system font. In the style sheet, a focused field trades
// padding for border so that its text does not move: 1 + 4 pixels become 2 + 3 at the top and
// bottom, 1 + 8 become 2 + 7 at the sides. A push button's 20 pixels of minimum height and twice 6
// of padding make 32, exactly two radii of 16; lowering either number means lowering the radius
// too.
AppTheme buildAppTheme(Brightness brightness, const QColor &accent)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The list must start with the platform's family, because Qt tries the families in order and
    // the script fonts should serve only characters the first ones lack. When the list is empty,
    // the single family name takes that place.
    QStringList families = theme.font.families();
    if (families.isEmpty())
        families.append(theme.font.family());
    for (const QString &family : indianScriptFamilies()) {
        if (!families.contains(family))
            families.append(family);
    }
    theme.font.setFamilies(families);
    theme.scheme = colorSchemeFromSeed(accent, brightness);
    // This one reference feeds both the palette and the style sheet. The sheet's placeholders are
    // filled in order by three arg calls: 12 values for %1 to %12, 9 for %13 to %21 and 6 for %22
    // to %27. Values go to the lowest numbers still present, so removing the last use of a number
    // shifts every later colour by one unless its argument goes too. A new colour takes %28 and
    // the end of the last call.
    const ColorScheme &s = theme.scheme;

    QPalette &p = theme.palette;
    p.setColor(QPalette::Window, s.background);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceVariant);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surface);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    // Tooltips swap surface and ink, so they stand out from the window in both schemes.
    p.setColor(QPalette::ToolTipBase, s.onSurface);
    p.setColor(QPalette::ToolTipText, s.surface);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::Mid, s.outlineVariant);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);
    // The calls without a group set a role for all groups, so these disabled colours have to come
    // after them or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, s.outline);
    p.setColor(QPalette::Disabled, QPalette::WindowText, s.outline);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, s.outline);

    // Cards: surface fill, no elevation, rounded 12 with a faint outline; fields: dense and outlined.
    // Qt's style sheets drop a corner radius that does not fit (two radii larger than the box) instead of
    // shrinking it, and clip the background to the rounded shape only when a border is drawn. So buttons get
    // a minimum height of twice their radius, and borderless looks use a 1px border in the fill's colour.
    // A chosen list row is filled with the primary container; the lists' own painted rows take their chosen-row
    // ink from the list's palette, so the lists' selection colour is the style's item ink (on primary container).
    theme.styleSheet =
        QStringLiteral(R"(
QFrame[card="true"] { background: %1; border: 1px solid %2; border-radius: 12px; }
QFrame[card="true"]:hover { border-color: %3; }
QFrame[card="true"]:focus { border: 1px solid %3; }
QFrame[card="true"][selected="true"] { background: %10; }
QFrame[card="true"][selected="true"] QLabel { color: %11; }
QLineEdit, QComboBox, QPlainTextEdit { border: 1px solid %4; border-radius: 6px; padding: 4px 8px;
    background: %1; color: %5; min-height: 22px; }
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 2px solid %3; padding: 3px 7px; }
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { border: none; width: 24px; }
QListView { selection-color: %11; }
QListView::item:selected { background: %10; color: %11; }
QPushButton { border: 1px solid %4; border-radius: 16px; padding: 6px 16px; min-height: 20px;
    background: transparent; color: %3; }
QPushButton:hover { background: %6; }
QPushButton:focus { border-color: %3; }
QPushButton:disabled { color: %4; border-color: %2; }
QPushButton:checked { background: %10; color: %11; border: 2px solid %3; font-weight: %27; }
QPushButton[filled="true"] { background: %3; color: %7; border-color: %3; }
QPushButton[filled="true"]:hover { background: %12; border-color: %12; }
QPushButton[filled="true"]:disabled { background: %2; color: %4; border-color: transparent; }
QPushButton[destructive="true"] { background: %8; color: %13; border-color: %8; }
QPushButton[danger="true"] { color: %8; }
QPushButton[flat="true"] { border-color: transparent; }
QPushButton[flat="true"]:hover { background: %6; }
QToolButton { border: 1px solid transparent; border-radius: 16px; padding: 6px; }
QToolButton:hover { background: %6; }
QTabBar QToolButton { background: %1; border: 1px solid %2; border-radius: 0; padding: 0; }
QWidget[titleBar="true"] { background: %1; border-bottom: 1px solid %2; }
QLabel[role="title"] { font-size: 16pt; font-weight: 600; color: %5; }
QLabel[role="heading"] { font-size: 14pt; font-weight: 600; color: %5; }
QLabel[role="section"] { font-size: 11pt; font-weight: 600; color: %3; }
QLabel[role="secondary"] { color: %9; }
QLabel[role="error"] { color: %8; }
QWidget#messageBar { background: %5; border: 1px solid %5; border-radius: 6px; }
QWidget#messageBar QLabel { color: %1; }
QFrame[banner="true"] { background: %14; border: 1px solid %15; border-radius: 12px; }
QFrame[banner="true"] QLabel { color: %16; background: transparent; }
QFrame[navigation="true"] { background: %17; }
QFrame[navigation="true"] QLabel { color: %18; background: transparent; }
QFrame[navigation="true"] QPushButton, QFrame[navigation="true"] QToolButton { color: %18; text-align: left;
    border: none; border-radius: 8px; padding: 8px 12px; }
QFrame[navigation="true"] QPushButton:hover, QFrame[navigation="true"] QToolButton:hover { background: %19; }
QFrame[navigation="true"] QPushButton[selected="true"] { font-weight: bold; background: %20; }
QFrame[navigation="true"] QFrame#sidebarDivider { background: %19; max-height: 1px; border: none; }
QLabel[role="success"] { color: %21; }
QLabel[role="warning"] { color: %22; }
QFrame[alert="true"] { background: %23; border: 1px solid %24; border-radius: 12px; }
QFrame[alert="true"] QLabel { background: transparent; }
QLabel[badge="positive"] { background: %25; color: %21; border-radius: 6px; padding: 2px 8px; }
QLabel[badge="negative"] { background: %23; color: %8; border-radius: 6px; padding: 2px 8px; }
QFrame[card="true"][success="true"] { background: %26; }
QCheckBox::indicator:unchecked, QRadioButton::indicator:unchecked { border: 1px solid %4; background: %1; width: 14px;
    height: 14px; border-radius: 3px; }
QRadioButton::indicator:unchecked { border-radius: 8px; }
)")
            .arg(_rgba(s.surface), _rgba(s.outlineVariant, 0.6), _rgba(s.primary), _rgba(s.outline), _rgba(s.onSurface),
                 _rgba(s.primaryContainer), _rgba(s.onPrimary), _rgba(s.error), _rgba(s.onSurfaceVariant),
                 _rgba(s.primaryContainer), _rgba(s.onPrimaryContainer),
                 _rgba(brightness == Brightness::light ? s.primary.darker(115) : s.primary.lighter(110)))
            .arg(_rgba(s.onError), _rgba(s.banner), _rgba(s.bannerOutline), _rgba(s.onBanner), _rgba(s.navigation),
                 _rgba(s.onNavigation), _rgba(s.onNavigation, 0.12), _rgba(s.onNavigation, 0.18), _rgba(s.success))
            .arg(_rgba(s.onBanner), _rgba(s.error, 0.10), _rgba(s.error, 0.45), _rgba(s.success, 0.14),
                 _rgba(s.successContainer), QString::number(int(kCheckedButtonWeight)));
    // A styled combo box draws no arrow of its own: the picture of the brightness (core/theme/images).
    theme.styleSheet += QStringLiteral("QComboBox::down-arrow { image: url(:/theme/combo-arrow-%1.png); width: 10px; height: 6px; }\n")
                            .arg(brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"));
    return theme;
}

// Hands out the shared object itself, so a kept reference shows the next scheme after a change;
// copy it to hold on to the present colours.
const ColorScheme &currentColorScheme()
{
    return _current();
}

void setCurrentColorScheme(const ColorScheme &scheme)
{
    // Assigned in place, which keeps references handed out earlier valid. No signal is sent, so
    // whoever switches the scheme must also have tinted icons drawn again.
    _current() = scheme;
}
