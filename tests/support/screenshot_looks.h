#pragma once

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QString>

namespace testsupport {

// Gives the whole application the light or dark look of the theme for pictures of a screen, as a window does on
// a change of theme, and puts the look the tests started with back when it goes. Screens read the colours of
// their icons when they are built: build them after `use`.
class ScreenshotLooks
{
public:
    static constexpr Brightness kBoth[] = {Brightness::light, Brightness::dark};

    ScreenshotLooks() : m_palette(qApp->palette()) {}
    ~ScreenshotLooks()
    {
        setCurrentColorScheme(buildAppTheme(Brightness::light, seed()).scheme);
        qApp->setStyleSheet(QString());
        qApp->setPalette(m_palette);
    }
    ScreenshotLooks(const ScreenshotLooks &) = delete;
    ScreenshotLooks &operator=(const ScreenshotLooks &) = delete;

    void use(Brightness brightness)
    {
        const AppTheme theme = buildAppTheme(brightness, seed());
        setCurrentColorScheme(theme.scheme);
        qApp->setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
    }
    // "light" or "dark", for file names.
    static QString name(Brightness brightness)
    {
        return brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
    }

private:
    static QColor seed() { return QColor(0x3F, 0x51, 0xB5); }

    QPalette m_palette;
};

} // namespace testsupport
