#include "features/common/message_bar.h"
#include "features/items/barcode_label_screen.h"
#include "support/qt_test_registry.h"
#include "support/recording_printer.h"
#include "support/recording_share_sheet.h"
#include "support/child_widget.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using testsupport::child;

namespace {

// The printer and share recorders are declared before the window, so they are destroyed after it.
// The window owns the screen, which works with both recorders and must not outlive them.
struct LabelHost
{
    testsupport::RecordingPrinter printer;
    testsupport::RecordingShareSheet share;
    QWidget window;
    MessageBar *bar = nullptr;
    BarcodeLabelScreen *screen = nullptr;
    bool closed = false;

    LabelHost(const QString &name, const QString &code)
    {
        auto *layout = new QVBoxLayout(&window);
        screen = new BarcodeLabelScreen(name, code, printer, share, [this] { closed = true; }, &window);
        layout->addWidget(screen);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(800, 600);
        window.show();
        // Shortcuts reach only the active window.
        window.activateWindow();
        // Ends the whole run, since a QVERIFY here would just return from the constructor and let
        // the test go on with a window that receives no shortcuts.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the label window did not become active");
    }
    void click(const char *name) const { QTest::mouseClick(screen->findChild<QPushButton *>(name), Qt::LeftButton); }
};

} // namespace

class BarcodeLabelScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void previewPrintAndShareTheSameLabel()
    {
        LabelHost host("Cotton Kurta", "I000042");
        auto *view = host.screen->findChild<QPdfView *>("labelPreview");
        QVERIFY(view);
        QTRY_COMPARE(view->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(view->document()->pageCount(), 1);
        QCOMPARE(host.screen->fileName(), QString("barcode_I000042.pdf"));

        host.click("printButton");
        QCOMPARE(host.printer.jobs.size(), 1);
        QVERIFY(host.printer.jobs.front().pdf.startsWith("%PDF"));
        QCOMPARE(host.printer.jobs.front().jobName, QString("barcode_I000042.pdf"));
        QCOMPARE(host.bar->text(), QString("Printing…"));

        host.click("shareButton");
        QCOMPARE(host.share.files.size(), 1);
        QCOMPARE(host.share.files.front().fileName, QString("barcode_I000042.pdf"));
        QVERIFY(host.share.files.front().bytes.startsWith("%PDF"));
        QCOMPARE(host.bar->text(), QString("Saved /saved/barcode_I000042.pdf"));

        // Ctrl+P and Ctrl+S do the same; the back arrow goes back (Esc is the navigator's).
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        // The keys go to the preview, so the shortcuts must work while it has the focus. Each
        // recorder goes from one entry to two.
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(host.printer.jobs.size(), 2);
        QCOMPARE(host.share.files.size(), 2);
        child<QToolButton>(host.screen, "backButton")->click();
        QVERIFY(host.closed);
    }

    void cancelledAndFailedActionsSaySoOrNothing()
    {
        LabelHost host("Cap", "abc");
        host.printer.outcome = DocumentPrinter::Outcome::cancelled;
        host.share.cancel = true;
        host.click("printButton");
        host.click("shareButton");
        QCOMPARE(host.bar->text(), QString());

        // The cancel settings above stay in place, so the messages expected below also show that a
        // failure wins over a cancel.
        host.printer.failure = "no printer is installed";
        host.share.failure = "the disk is full";
        host.click("printButton");
        QCOMPARE(host.bar->text(), QString("Could not print: no printer is installed"));
        host.click("shareButton");
        QCOMPARE(host.bar->text(), QString("Could not share: the disk is full"));
    }
};

VARNELO_QTEST(BarcodeLabelScreenTest)
#include "barcode_label_screen_test.moc"
