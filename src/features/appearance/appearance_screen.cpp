/*
 * Builds the page of theme cards and accent swatches and keeps its marks in step with the saved
 * settings. A choice goes round in one direction: a card or swatch reports its key, save() writes
 * it, the settings watch delivers a new map, and showSettings() marks the card and swatch that
 * match. The widgets do not mark themselves when clicked, so a save that fails leaves the marks
 * where they were. The constructor fills the lists in Parts first, then calls showSettings() with
 * the map at hand, and starts the watch last.
 */
#include "features/appearance/appearance_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/flow_layout.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The names the two choices are stored under. Renaming one would leave choices already saved under
// the old name behind.
const QString _themeModeKey = QStringLiteral("theme_mode");
const QString _accentKey = QStringLiteral("accent_color");
// In logical pixels. sizeHint() and paintEvent() both work from it, so the room asked for and the
// circle drawn change together.
constexpr int _swatchDiameter = 48;

// showSettings() compares this string with each card's mode(), and the same strings are what a
// card saves when chosen. They must therefore stay equal to the ones in the constructor's table; a
// mismatch would leave no card marked.
QString _modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    // Leaves the switch for the last return, so a value outside the enum also reads as system.
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

// Whatever is neither light nor dark gets the automatic glyph, which is how system is covered.
Glyph _modeGlyph(const QString &mode)
{
    if (mode == QLatin1String("light"))
        return Glyph::lightMode;
    if (mode == QLatin1String("dark"))
        return Glyph::darkMode;
    return Glyph::autoMode;
}

// A property change only restyles a widget once the style has been told to look again.
void _repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // findChildren goes down through all levels. The labels need their own pass, because a style
    // rule for them may depend on a property of the card around them.
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    widget->update();
}

// Draws at double density: 40 by 40 device pixels at a ratio of 2 make a 20 by 20 mark, the size
// of the card's radio label. All coordinates below are in the 20 by 20 space. The ring has radius
// 8 around (10, 10) and a pen 2 wide, so it reaches 9 from the centre and stays 1 inside the edge.
QPixmap _radioMark(bool checked, const QColor &color)
{
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.0));
    p.drawEllipse(QPointF(10, 10), 8, 8);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(10, 10), 4.5, 4.5);
    }
    return pixmap;
}

QLabel *_sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", "section");
    return label;
}

} // namespace

// The mode string is the value chosen() carries and also the start of the object names: "dark"
// gives darkThemeCard and darkThemeTitle. The radio mark and the icon stay blank until the first
// setCurrent(), since their colours come from a scheme that is not known here.
ThemeModeCard::ThemeModeCard(const QString &mode, const QString &title, const QString &line, QWidget *parent)
    : QFrame(parent), m_mode(mode), m_radio(new QLabel(this)), m_icon(new QLabel(this))
{
    setObjectName(mode + QStringLiteral("ThemeCard"));
    setProperty("card", true);
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    // A plain frame takes no focus by default, and without focus keyPressEvent() would not receive
    // Space or Enter.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    m_radio->setFixedSize(20, 20);
    m_icon->setFixedSize(24, 24);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(m_radio);
    layout->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(mode + QStringLiteral("ThemeTitle"));
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    texts->addWidget(titleLabel);
    if (!line.isEmpty()) {
        auto *lineLabel = new QLabel(line, this);
        lineLabel->setProperty("role", "secondary");
        lineLabel->setWordWrap(true);
        texts->addWidget(lineLabel);
    }
    layout->addLayout(texts, 1);
}

// Both pixmaps are drawn again on each call, even when the card's state is the same, because the
// scheme may have changed. Restyling the whole card depends only on the "selected" property, so it
// is done just when that flips.
void ThemeModeCard::setCurrent(bool current, const ColorScheme &scheme)
{
    m_current = current;
    m_radio->setPixmap(_radioMark(current, current ? scheme.primary : scheme.onSurfaceVariant));
    m_icon->setPixmap(
        glyphIcon(_modeGlyph(m_mode), current ? scheme.onPrimaryContainer : scheme.primary, 24).pixmap(24, 24));
    // The mark is only a picture, so the state is also given in words for screen readers.
    setAccessibleDescription(current ? QStringLiteral("Selected") : QString());
    if (property("selected").toBool() != current) {
        setProperty("selected", current);
        _repolish(this);
    }
}

void ThemeModeCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to land inside the card, so dragging off it before letting go chooses
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen(m_mode);
    QFrame::mouseReleaseEvent(event);
}

void ThemeModeCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit chosen(m_mode);
        // Leaving out the base call keeps the event accepted, so the key does not travel on to the
        // page. Other keys go to the base class, which lets the parent have them.
        return;
    }
    QFrame::keyPressEvent(event);
}

AccentSwatch::AccentSwatch(const QString &key, const QString &label, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_color(color)
{
    setObjectName(key + QStringLiteral("AccentSwatch"));
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    setCheckable(true);
    // An exclusive button refuses to be unchecked while it is the one that is on. showSettings()
    // sets the swatches one after another and may switch the old one off before the new one goes
    // on.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize AccentSwatch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The circle needs 48 + 16 = 64, and a longer label widens the swatch. In height, 2 above the
    // circle, 48 for it and a gap of 6 put the label at 56; the 58 plus one text line asked for
    // leaves 2 to spare.
    const int width = std::max(_swatchDiameter + 16, metrics.horizontalAdvance(text()) + 8);
    return {width, _swatchDiameter + 10 + metrics.height()};
}

void AccentSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - _swatchDiameter) / 2.0, 2, _swatchDiameter, _swatchDiameter);
    if (hasFocus() || underMouse()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), hasFocus() ? 2.0 : 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(circle);
    if (isChecked()) {
        const int mark = 26;
        // In a swatch 64 wide and at the top offset of 2, the circle's centre is (32, 26), so the
        // mark of 26 starts at (19, 13).
        const QRect markRect(int(circle.center().x()) - mark / 2, int(circle.center().y()) - mark / 2, mark, mark);
        glyphIcon(Glyph::check, Qt::white, mark).paint(&p, markRect);
    }
    p.setPen(palette().color(QPalette::WindowText));
    QFont labelFont = font();
    if (isChecked())
        labelFont.setWeight(QFont::DemiBold);
    p.setFont(labelFont);
    p.drawText(QRectF(0, circle.bottom() + 6, width(), height() - circle.bottom() - 6),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

struct AppearanceScreen::Parts
{
    AppDatabase &db;
    sql::WatchHandle watch{};
    // The two lists only borrow their widgets, which belong to the page through Qt's parent tree.
    QList<ThemeModeCard *> modeCards{};
    QList<AccentSwatch *> swatches{};
    QLabel *infoIcon{};
};

AppearanceScreen::AppearanceScreen(CompanyContext &context, QWidget *parent)
    : ColumnPage(QStringLiteral("Appearance"), [this] { emit backRequested(); }, {720, 10, {24, 20, 24, 24}}, parent),
      m(new Parts{.db = context.database()})
{
    setObjectName(QStringLiteral("appearanceScreen"));
    scroll()->setObjectName(QStringLiteral("appearanceScroll"));
    QWidget *column = columnWidget();
    QVBoxLayout *body = this->column();

    body->addWidget(_sectionHeading(QStringLiteral("Theme"), column));
    const struct {
        QString mode;
        QString title;
        QString line;
    } modes[] = {
        {QStringLiteral("system"), QStringLiteral("System default"),
         QStringLiteral("Follows this device's own light/dark setting.")},
        {QStringLiteral("light"), QStringLiteral("Light"), QString()},
        {QStringLiteral("dark"), QStringLiteral("Dark"), QString()},
    };
    for (const auto &mode : modes) {
        auto *card = new ThemeModeCard(mode.mode, mode.title, mode.line, column);
        connect(card, &ThemeModeCard::chosen, this, &AppearanceScreen::chooseThemeMode);
        body->addWidget(card);
        m->modeCards.append(card);
    }

    body->addSpacing(14);
    body->addWidget(_sectionHeading(QStringLiteral("Accent color"), column));
    auto *swatchHost = new QWidget(column);
    auto *swatches = new FlowLayout(swatchHost, 8, 12);
    swatches->setContentsMargins(0, 4, 0, 4);
    for (const AccentChoice &choice : accentChoices()) {
        auto *swatch = new AccentSwatch(choice.key, choice.label, choice.color, swatchHost);
        // The key is copied into the handler, because the loop's reference is gone by the time of
        // a click.
        connect(swatch, &AccentSwatch::clicked, this, [this, key = choice.key] { chooseAccent(key); });
        swatches->addWidget(swatch);
        m->swatches.append(swatch);
    }
    body->addWidget(swatchHost);

    body->addSpacing(14);
    auto *info = new QFrame(column);
    info->setObjectName(QStringLiteral("appearanceInfo"));
    info->setProperty("card", true);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 12, 16, 12);
    infoRow->setSpacing(12);
    m->infoIcon = new QLabel(info);
    m->infoIcon->setFixedSize(22, 22);
    infoRow->addWidget(m->infoIcon, 0, Qt::AlignTop);
    auto *infoText = new QLabel(
        QStringLiteral("Changes apply everywhere in the app immediately, for everyone using this device."), info);
    infoText->setWordWrap(true);
    infoText->setProperty("role", "secondary");
    infoRow->addWidget(infoText, 1);
    body->addWidget(info);
    body->addStretch();

    // Without this call the cards would have no radio mark or icon until the watch delivers. It
    // has to come after both lists and the info icon exist.
    showSettings(context.settings());
    m->watch = watchSettings(m->db, this, [this](const SettingsMap &map) { showSettings(map); });
}

AppearanceScreen::~AppearanceScreen()
{
    // The watch ends first, so that no map reaches showSettings() while the cards are being
    // deleted. The next call runs in the body because m is destroyed right after it, before the
    // base class would delete the children.
    m->watch.cancel();
    deleteChildrenFirst(this);
}

void AppearanceScreen::chooseThemeMode(const QString &mode) { save(_themeModeKey, mode); }

void AppearanceScreen::chooseAccent(const QString &key) { save(_accentKey, key); }

void AppearanceScreen::save(const QString &key, const QString &value)
{
    // Nothing is done on success, as the watch brings the new map and showSettings() moves the
    // mark. A failure only shows a message.
    onResult(saveSetting(m->db, key, value), this, [] {},
             [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

void AppearanceScreen::showSettings(const SettingsMap &settings)
{
    // Colours come from the map itself, not from the application's palette, which the window may not have
    // switched yet when this map arrives.
    const ColorScheme scheme = colorSchemeFromSeed(accentColorFromSettings(settings),
                                                   brightnessFor(themeModeFromSettings(settings)));
    const QString mode = _modeName(themeModeFromSettings(settings));
    for (ThemeModeCard *card : m->modeCards) {
        card->setCurrent(card->mode() == mode, scheme);
    }
    const QString accent = accentKeyFromSettings(settings);
    // setChecked emits toggled but not clicked, so following the settings does not start another
    // save. It also works although nextCheckState() is empty, since only clicks go through that.
    for (AccentSwatch *swatch : m->swatches)
        swatch->setChecked(swatch->key() == accent);
    m->infoIcon->setPixmap(glyphIcon(Glyph::info, scheme.primary, 22).pixmap(22, 22));
}
