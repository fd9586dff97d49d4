#pragma once

#include "core/theme/app_theme.h"
#include "support/settle.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QWidget>

namespace testsupport {

// Pictures of `window` for looking at a screen, written only when VARNELO_SCREENSHOT_DIR names a folder: in the
// light and dark themes, 1366 and 800 px wide (768 high), as `<name>_<light|dark>_<width>.png`. The theme and
// the window's size are given back afterwards.
inline void saveScreenshots(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    const QPalette palette = qApp->palette();
    const QString sheet = qApp->styleSheet();
    const ColorScheme scheme = currentColorScheme();
    const QSize size = window->size();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = buildAppTheme(brightness, QColor(0x1B, 0x5E, 0x20));
        setCurrentColorScheme(theme.scheme);
        qApp->setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
        for (const int width : {1366, 800}) {
            window->resize(width, 768);
            settleEvents();
            window->grab().save(QDir(folder).filePath(
                name + (brightness == Brightness::light ? QStringLiteral("_light_") : QStringLiteral("_dark_")) +
                QString::number(width) + QStringLiteral(".png")));
        }
    }
    setCurrentColorScheme(scheme);
    qApp->setPalette(palette);
    qApp->setStyleSheet(sheet);
    window->resize(size);
}

} // namespace testsupport
