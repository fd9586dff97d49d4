#include "features/common/desktop_platform.h"
#include "support/qt_test_registry.h"

#include <QTest>

class DesktopPlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void suggestedFileNamesCannotLeaveTheirFolder()
    {
        const std::pair<const char *, const char *> cases[] = {
            {"barcode_I000042.pdf", "barcode_I000042.pdf"},
            {"barcode_../../etc/passwd.pdf", "barcode_.._.._etc_passwd.pdf"},
            {"../secret.pdf", "_secret.pdf"},
            {"..\\x.pdf", "_x.pdf"},
            {"a:b*c?d\"e<f>g|h.pdf", "a_b_c_d_e_f_g_h.pdf"},
            {"line\nbreak.pdf", "line_break.pdf"},
            {"...", "file"},
            {"", "file"},
        };
        for (const auto &[given, expected] : cases)
            QCOMPARE(safeFileName(QString::fromUtf8(given)), QString::fromUtf8(expected));
    }
};

VARNELO_QTEST(DesktopPlatformTest)
#include "desktop_platform_test.moc"
