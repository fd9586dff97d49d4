/*
 * Drives the appearance page with simulated clicks and keys, then checks the outcome in the stored
 * settings, in the application palette and in grabbed pixels. One case runs the screen alone on a
 * temporary database, and another reaches it through the whole window to see a theme change, its
 * fade and a company switch. The remaining two dress a bare host widget in a built theme and
 * measure what is painted, once per brightness. The cases share no state, since each builds its
 * own fixtures, but inside a case the steps build on one another.
 */
#include "app/app_window.h"
#include "app/company_scope.h"
#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries_worker.h"
#include "features/appearance/appearance_screen.h"
#include "features/auth/first_run_screen.h"
#include "features/common/painted_rows.h"
#include "features/common/two_line_row.h"
#include "features/dashboard/dashboard_screen.h"
#include "services/auth/auth_service_worker.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Reads the setting through the database rather than from the screen, so a match shows that the
// write itself arrived and not just that a mark moved.
std::optional<QString> _stored(testsupport::TempDatabase &temp, const QString &key)
{
    AppDatabase &db = temp.db();
    return temp.sync([&db, key](sql::Executor &ex) { return readSetting(ex, db, key); });
}

// Dresses `host` in the theme of the brightness the case names, as the window dresses itself.
AppTheme _dressed(QWidget &host)
{
    // QFETCH reads the current data row, so a test calling this needs a _data function with a bool
    // column named "dark".
    QFETCH(bool, dark);
    const AppTheme theme = buildAppTheme(dark ? Brightness::dark : Brightness::light, QColor("#00796B"));
    host.setPalette(theme.palette);
    host.setStyleSheet(theme.styleSheet);
    return theme;
}

// The search covers all descendants, not just direct children. A miss returns null after a warning
// that gives the name, which tells which pointer failed in a check that joins several.
template <class T> T *_child(QWidget *parent, const char *name)
{
    auto *child = parent->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qWarning("no child named %s", name);
    return child;
}

} // namespace

class AppearanceScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void eachTapIsSavedAtOnceAndTheMarksFollowTheStore()
    {
        testsupport::TempDatabase temp;
        // Unknown spellings count as the defaults: blue, following the system.
        temp.sync([&](sql::Executor &ex) {
            // Seeded before the context and screen exist, so the first marks come from these
            // values. "Dark" is the telling one: if case were ignored, the dark card would be
            // current instead of the system card.
            saveSetting(ex, temp.db(), "accent_color", "Blue");
            saveSetting(ex, temp.db(), "theme_mode", "Dark");
        });
        testsupport::TestCompanyContext context(temp.db());
        AppearanceScreen screen(context);
        screen.resize(800, 700);
        screen.show();
        auto *system = _child<ThemeModeCard>(&screen, "systemThemeCard");
        auto *dark = _child<ThemeModeCard>(&screen, "darkThemeCard");
        auto *blue = _child<AccentSwatch>(&screen, "blueAccentSwatch");
        auto *teal = _child<AccentSwatch>(&screen, "tealAccentSwatch");
        QVERIFY(system && dark && blue && teal);
        QVERIFY(system->isCurrent());
        QVERIFY(system->property("selected").toBool());
        QVERIFY(blue->isChecked());
        QCOMPARE(screen.findChildren<AccentSwatch *>().size(), 8);

        QTest::mouseClick(dark, Qt::LeftButton);
        // The click returns before the new value is sure to be stored, so the store is polled
        // first and the mark after it. Once the new mark is on, the old one must already be off,
        // hence the plain checks that follow.
        QTRY_COMPARE(_stored(temp, "theme_mode"), std::optional<QString>("dark"));
        QTRY_VERIFY(dark->isCurrent());
        QVERIFY(!system->isCurrent());
        QVERIFY(dark->property("selected").toBool());
        QVERIFY(!system->property("selected").toBool());

        QTest::mouseClick(teal, Qt::LeftButton);
        QTRY_COMPARE(_stored(temp, "accent_color"), std::optional<QString>("teal"));
        QTRY_VERIFY(teal->isChecked());
        QVERIFY(!blue->isChecked());
        // Tapping the current accent keeps its mark.
        QTest::mouseClick(teal, Qt::LeftButton);
        // Checked without waiting, because a checkable button by default switches itself off when
        // clicked again, and that must not show even briefly.
        QVERIFY(teal->isChecked());

        // The keyboard chooses a card as a click does.
        auto *light = _child<ThemeModeCard>(&screen, "lightThemeCard");
        light->setFocus();
        QTest::keyClick(light, Qt::Key_Space);
        QTRY_COMPARE(_stored(temp, "theme_mode"), std::optional<QString>("light"));
        QTRY_VERIFY(light->isCurrent());
    }

    void companyWindowOpensAppearanceAndRethemesWithAFade()
    {
        // Locals are destroyed in reverse order, so the directory, clock and launcher declared
        // here outlive the manager and window that use them.
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        manager.ensureInitialized();
        const CompanyInfo shop = manager.createCompany("Shop");
        // Moves the fake clock so that the two companies are not created at the same instant.
        clock.advanceMs(1);
        const CompanyInfo other = manager.createCompany("Other");

        AppWindow window(manager, launcher);
        window.start({"varnelo", "--company=" + shop.id});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.scope()->settingsLoaded());
        // Taken after the settings have loaded and before any change, as the baseline that the
        // second company must return to at the end.
        const QColor lightWindow = QApplication::palette().color(QPalette::Window);

        // The owner's first login leads home, where the Appearance shortcut is.
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
        window.scope()->auth().createFirstOwner("Owner", "pass1", "owner");
        // The shortcut appears only after the owner is created and home is shown, so this wait is
        // far longer than the macro's default of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QAbstractButton *>("quick_appearance"), 20000);
        QTest::mouseClick(_child<QAbstractButton>(&window, "quick_appearance"), Qt::LeftButton);
        auto *screen = window.findChild<AppearanceScreen *>();
        QVERIFY(screen);
        QTest::mouseClick(_child<ThemeModeCard>(screen, "darkThemeCard"), Qt::LeftButton);
        QTRY_VERIFY(QApplication::palette().color(QPalette::Window).lightness() < 40);
        // The old look is laid over the window and fades out.
        QVERIFY(window.findChild<QWidget *>("crossFade"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget *>("crossFade"), 2000);

        QTest::mouseClick(_child<AccentSwatch>(screen, "purpleAccentSwatch"), Qt::LeftButton);
        // Only the hue is compared, about 277 for this purple, so the highlight may differ from
        // the accent in lightness or saturation.
        QTRY_COMPARE(QApplication::palette().color(QPalette::Highlight).hslHue(), QColor("#6A1B9A").hslHue());

        QTest::mouseClick(_child<QToolButton>(screen, "backButton"), Qt::LeftButton);
        // From here on `screen` must not be used, as the page is no longer among the window's
        // children.
        QTRY_VERIFY(!window.findChild<AppearanceScreen *>());
        QVERIFY(window.findChild<DashboardScreen *>()->isVisible());

        // Another company keeps its own look.
        window.scope()->actions().switchCompany(other);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Other"));
        // The first company was left dark and purple, so both the baseline background and the blue
        // hue, about 212, show that neither choice carried over.
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), lightWindow);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight).hslHue(), QColor("#1565C0").hslHue());
    }

    void buttonsHaveRoundedCorners_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void buttonsHaveRoundedCorners()
    {
        QWidget host;
        const AppTheme theme = _dressed(host);
        auto *row = new QHBoxLayout(&host);
        auto *outlined = new QPushButton("Cancel", &host);
        auto *filled = new QPushButton("Create", &host);
        // Style sheet rules that select on a property are matched when the widget is polished, so
        // the properties are set before the host is shown.
        filled->setProperty("filled", true);
        auto *destructive = new QPushButton("Delete", &host);
        destructive->setProperty("destructive", true);
        row->addWidget(outlined);
        row->addWidget(filled);
        row->addWidget(destructive);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        const QImage image = host.grab().toImage();
        const QRgb page = theme.palette.color(QPalette::Window).rgb();
        for (QPushButton *button : {outlined, filled, destructive}) {
            const QRect box = button->geometry();
            QVERIFY2(box.height() >= 32, qPrintable(button->text()));
            // Samples one pixel inside two opposite corners. For a box at (10, 10) sized 80 by 32
            // these are (11, 11) and (88, 40), since bottomRight() is inclusive. A rounded button
            // leaves the page colour there, while a square fill would cover it.
            for (const QPoint &corner : {box.topLeft() + QPoint(1, 1), box.bottomRight() - QPoint(1, 1)})
                QCOMPARE(image.pixel(corner), page);
        }
        const QRect box = filled->geometry();
        // Eight pixels in at mid-height is past the border and left of the centred label, so the
        // pixel is pure fill.
        QCOMPARE(image.pixel(box.left() + 8, box.center().y()), theme.scheme.primary.rgb());
    }

    // Qt Test finds data by the test's name plus _data, so this forwarder is what gives the test
    // below its light and dark rows.
    void chosenListRowsKeepReadableText_data() { buttonsHaveRoundedCorners_data(); }

    // The chosen row of a painted list (a report table, a picker's two-line rows) is filled pale; its text must
    // stand out from that fill in either brightness, never the light ink of a filled button on it.
    void chosenListRowsKeepReadableText()
    {
        QWidget host;
        const AppTheme theme = _dressed(host);
        auto *layout = new QVBoxLayout(&host);
        auto *table = new PaintedTable(QStringLiteral("table"), &host);
        table->setColumns({{.title = QStringLiteral("Party"), .stretch = true}});
        table->setRows({{.cells = {QStringLiteral("WWWW Bharat Mart")}}, {.cells = {QStringLiteral("Asha")}}});
        constexpr int subtitleRole = Qt::UserRole + 1;
        QStandardItemModel model;
        for (const char *name : {"WWWW Asha Stores", "Bharat Mart"}) {
            auto *item = new QStandardItem(QString::fromLatin1(name));
            item->setData(QStringLiteral("WWWW INV-1"), subtitleRole);
            model.appendRow(item);
        }
        auto *picker = new QListView(&host);
        picker->setObjectName(QStringLiteral("picker"));
        picker->setModel(&model);
        // A view does not take ownership of its delegate, so the picker is passed as parent to
        // delete it.
        picker->setItemDelegate(new TwoLineRowDelegate(subtitleRole, picker));
        layout->addWidget(table);
        layout->addWidget(picker);
        host.resize(420, 360);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted,
        // giving 0 for black and 1 for white.
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        const double fill = luminance(theme.scheme.primaryContainer.rgb());
        for (QListView *view : {static_cast<QListView *>(table), picker}) {
            const QModelIndex first = view->model()->index(0, 0);
            // Setting the current index normally selects the row too, but that depends on the
            // view's selection mode, so the next line confirms it before any pixel is judged.
            view->setCurrentIndex(first);
            QVERIFY(view->selectionModel()->isSelected(first));
            testsupport::settleEvents();
            // The viewport is grabbed, not the view, because visualRect() answers in viewport
            // coordinates.
            const QImage image = view->viewport()->grab().toImage();
            const QRect row = view->visualRect(first);
            // Keeps the strongest contrast of any pixel in the row against the expected fill,
            // starting from 1, the lowest possible ratio. Blended glyph edges score lower and do
            // not matter. With a fill luminance of 0.7, white ink gives 1.05 / 0.75 = 1.4 and
            // fails, while black gives 0.75 / 0.05 = 15 and passes.
            double best = 1;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x) {
                    const double ink = luminance(image.pixel(x, y));
                    best = std::max(best, (std::max(ink, fill) + 0.05) / (std::min(ink, fill) + 0.05));
                }
            }
            // 4.5 is the WCAG AA minimum for normal text.
            QVERIFY2(best >= 4.5,
                     qPrintable(view->objectName() + QStringLiteral(": contrast ") + QString::number(best)));
        }
    }
};
// The class is declared in a source file, so its moc output has to be included here, after the
// definition.
VARNELO_QTEST(AppearanceScreenTest)
#include "appearance_screen_test.moc"
