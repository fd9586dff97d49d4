#pragma once

#include "bench_app.h"
#include "app/app_style.h"
#include "core/theme/app_theme.h"

#include <QApplication>

// Gives the benchmark's application the program's look: its style, with the light theme's palette, font and style
// sheet (a style sheet makes every widget's first polish dearer, which a window without it would not show).
inline void useProgramLook(QApplication &app)
{
    QApplication::setStyle(new AppStyle);
    const AppTheme theme = buildAppTheme(Brightness::light, accentColorFromSettings({}));
    setCurrentColorScheme(theme.scheme);
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

// The benchmark's one application (benchApplication) in the program's look, given it when first asked for.
inline QApplication &programLookApplication(const char *name)
{
    static QApplication &app = [name]() -> QApplication & {
        QApplication &made = benchApplication<QApplication>(name);
        useProgramLook(made);
        return made;
    }();
    return app;
}
