#pragma once

#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "core/theme/app_theme.h"
#include "features/common/column_page.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <memory>

class CompanyContext;
class QLabel;

// One accent colour: a filled circle 48 points across with its label under it, and a white check mark on
// the current accent.
class AccentSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    AccentSwatch(const QString &key, const QString &label, const QColor &color, QWidget *parent = nullptr);
    const QString &key() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The mark follows the saved setting, not the click.
    void nextCheckState() override {}

private:
    QString m_key;
    QColor m_color;
};

// One of the three theme cards: a radio mark, the mode's icon, its title and an optional line. The whole
// card is the control: a click, Space or Enter chooses it. The radio mark is drawn here in the theme's
// colours, since Fusion's own is all but invisible on a dark card.
class ThemeModeCard : public QFrame
{
    Q_OBJECT
public:
    ThemeModeCard(const QString &mode, const QString &title, const QString &line, QWidget *parent = nullptr);
    const QString &mode() const { return m_mode; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current, const ColorScheme &scheme);

signals:
    void chosen(const QString &mode);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_mode;
    bool m_current = false;
    QLabel *m_radio;
    QLabel *m_icon;
};

// The company's look: the theme mode (system, light or dark) and one of eight accent colours. There is no
// save button: every choice is written to the company's settings at once, and the screen (with the whole
// window) follows the watched settings map.
class AppearanceScreen : public ColumnPage
{
    Q_OBJECT
public:
    // `settings` is the map as the window holds it now, shown until the watched one arrives.
    explicit AppearanceScreen(CompanyContext &context, QWidget *parent = nullptr);
    ~AppearanceScreen() override;

    void chooseThemeMode(const QString &mode);
    void chooseAccent(const QString &key);

signals:
    void backRequested();

private:
    void showSettings(const SettingsMap &settings);
    void save(const QString &key, const QString &value);

    struct Parts;
    std::unique_ptr<Parts> m;
};
