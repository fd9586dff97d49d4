#include "app/app_style.h"
#include "core/theme/app_theme.h"
#include "support/qt_test_registry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

class AppStyleTest : public QObject
{
    Q_OBJECT
private slots:
    // A form scrolled with the wheel passes over its drop-downs: one the user has not clicked into keeps its
    // choice and leaves the turn to the page (a state changed under the pointer would change every later bill's
    // tax); one with the focus steps through its choices as before. With the program's style sheet on, as the
    // program runs.
    void theWheelChangesOnlyAFocusedDropDown()
    {
        QVERIFY(qobject_cast<AppStyle *>(QApplication::style()));
        QScrollArea area;
        area.setStyleSheet(buildAppTheme(Brightness::light, accentColorFromSettings({})).styleSheet);
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        auto *name = new QLineEdit;
        auto *state = new QComboBox;
        state->addItems({QStringLiteral("Maharashtra"), QStringLiteral("Puducherry"), QStringLiteral("Punjab")});
        column->addWidget(name);
        column->addWidget(state);
        column->addSpacing(3000);
        area.setWidget(form);
        area.resize(400, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QVERIFY(state->focusPolicy() != Qt::WheelFocus);

        const auto turn = [&](int notches) {
            const QPointF at = state->rect().center();
            QWheelEvent wheel(at, state->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.ignore(); // as the application hands a wheel event to each widget on its way up
            QApplication::sendEvent(state, &wheel);
            return wheel.isAccepted();
        };

        name->setFocus();
        QVERIFY(!turn(-1));
        QCOMPARE(state->currentIndex(), 0);

        state->setFocus();
        QVERIFY(state->hasFocus());
        QVERIFY(turn(-1));
        QCOMPARE(state->currentIndex(), 1);
    }
};

VARNELO_QTEST(AppStyleTest)
#include "app_style_test.moc"
