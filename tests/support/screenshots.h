#pragma once

#include "core/theme/app_theme.h"
#include "support/settle.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace testsupport {

// The folder pictures of screens go to, from VARNELO_SCREENSHOT_DIR; empty when no pictures are wanted.
inline QString screenshotDir()
{
    return qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
}

// Writes a picture of `widget` as `fileName` in the screenshot folder when there is one; false only when writing
// failed.
inline bool saveScreenshot(QWidget *widget, const QString &fileName)
{
    const QString folder = screenshotDir();
    return folder.isEmpty() || widget->grab().save(QDir(folder).filePath(fileName));
}

// Gives the whole application the light or dark look of the theme for pictures of a screen, as a window does on
// a change of theme, and puts the look the tests started with back when it goes. Screens read the colours of
// their icons when they are built: build them after `use`.
class ScreenshotLooks
{
public:
    static constexpr Brightness kBoth[] = {Brightness::light, Brightness::dark};

    explicit ScreenshotLooks(const QColor &seed = QColor(0x3F, 0x51, 0xB5))
        : m_seed(seed), m_palette(qApp->palette()), m_sheet(qApp->styleSheet()), m_scheme(currentColorScheme())
    {
    }
    ~ScreenshotLooks()
    {
        setCurrentColorScheme(m_scheme);
        qApp->setStyleSheet(m_sheet);
        qApp->setPalette(m_palette);
    }
    ScreenshotLooks(const ScreenshotLooks &) = delete;
    ScreenshotLooks &operator=(const ScreenshotLooks &) = delete;

    void use(Brightness brightness)
    {
        const AppTheme theme = buildAppTheme(brightness, m_seed);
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
    QColor m_seed;
    QPalette m_palette;
    QString m_sheet;
    ColorScheme m_scheme;
};

// Pictures of `window` for looking at a screen, written only when VARNELO_SCREENSHOT_DIR names a folder: in the
// light and dark themes, 1366 and 800 px wide (768 high), as `<name>_<light|dark>_<width>.png`. The theme and
// the window's size are given back afterwards.
inline void saveScreenshots(QWidget *window, const QString &name)
{
    if (screenshotDir().isEmpty())
        return;
    const QSize size = window->size();
    {
        ScreenshotLooks looks(QColor(0x1B, 0x5E, 0x20));
        for (const Brightness brightness : ScreenshotLooks::kBoth) {
            looks.use(brightness);
            for (const int width : {1366, 800}) {
                window->resize(width, 768);
                settleEvents();
                saveScreenshot(window, name + QLatin1Char('_') + ScreenshotLooks::name(brightness) + QLatin1Char('_') +
                                           QString::number(width) + QStringLiteral(".png"));
            }
        }
    }
    window->resize(size);
}

// Whether `button`'s whole label, at the weight the theme gives a checked button, fits inside its borders and
// padding in the look it has now: a chosen segment or chip whose label is clipped fails it.
inline bool wholeLabelFits(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    QFont checkedFont = button->font();
    checkedFont.setWeight(kCheckedButtonWeight);
    return QFontMetrics(checkedFont).horizontalAdvance(button->text()) <= contents.width();
}

} // namespace testsupport
