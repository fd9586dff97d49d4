/*
 * Passes when a registered Qt test can run at all.
 */
#include "support/qt_test_registry.h"

#include <QTest>

class SmokeUiTest : public QObject
{
    Q_OBJECT
private slots:
    void runs() { QCOMPARE(1 + 1, 2); }
};
VARNELO_QTEST(SmokeUiTest)
#include "smoke_test.moc"
