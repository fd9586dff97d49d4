/*
 * Drives an export button from press to finished file, with the workbook held back until the test
 * releases it. A press calls the builder, which hands out a future; when that ends, the export is
 * written under the documents folder and then shared or copied to a chosen folder, and the message
 * bar tells the outcome. Holding the promise lets a test look at the busy state and then deliver,
 * fail or drop the build. Results arrive through the event loop, so checks after a delivery wait
 * with the QTRY macros.
 */
#include "core/export/xlsx_writer.h"
#include "features/common/dialogs.h"
#include "features/common/export_button.h"
#include "features/common/message_bar.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_share_sheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPromise>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A window with a message bar and one export button whose workbook arrives when the test says so.
struct Harness
{
    // Members are destroyed in reverse order, so the folder, clock and share sheet declared ahead
    // of the window outlive the button inside it. Keep them first.
    QTemporaryDir root;
    // A fixed time makes file names predictable: 5 April 2024, 16:45:10 becomes "20240405-1645",
    // without the seconds.
    testsupport::FakeClock clock{QDateTime(QDate(2024, 4, 5), QTime(16, 45, 10))};
    testsupport::RecordingShareSheet share;
    QWidget window;
    MessageBar *bar = nullptr;
    ExportButton *button = nullptr;
    // Null until the builder has run, so deliver() and fail() need a press of the button first.
    // Being a pointer, it can also be reset to drop a promise unfinished.
    std::unique_ptr<QPromise<std::shared_ptr<Workbook>>> pending;
    int builds = 0;
    // While not empty, the builder throws this text instead of returning a future.
    std::string throwOnBuild;

    explicit Harness(const QString &title, std::optional<QString> subject = std::nullopt,
                     QString business = QStringLiteral("Acme Traders"))
    {
        auto *layout = new QVBoxLayout(&window);
        ExportButton::Setup setup{.service = ExportService(documents(), clock, share),
                                  .businessName = [business] { return business; }};
        button = new ExportButton(
            std::move(setup),
            [this] {
                ++builds;
                if (!throwOnBuild.empty())
                    throw std::runtime_error(throwOnBuild);
                // A finished promise cannot be used again, so each build gets a new one.
                pending = std::make_unique<QPromise<std::shared_ptr<Workbook>>>();
                pending->start();
                return pending->future();
            },
            title, std::move(subject), QStringLiteral("Export to Excel"), &window);
        layout->addWidget(button);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.show();
    }
    ~Harness()
    {
        // Runs before the members go. A dialog left open would otherwise still be there for the
        // next test, where answerFolderDialog could take it for its own.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                delete w;
        }
    }
    QString documents() const { return root.filePath(QStringLiteral("Documents")); }
    QString exports() const { return documents() + QStringLiteral("/exports"); }
    QToolButton *shareButton() const { return button->findChild<QToolButton *>(QStringLiteral("exportShareButton")); }
    QToolButton *folderButton() const { return button->findChild<QToolButton *>(QStringLiteral("exportFolderButton")); }
    // isVisible also depends on the parents, so this holds only because the constructor shows the
    // window.
    bool buttonsShown() const { return shareButton()->isVisible() && folderButton()->isVisible(); }
    void deliver(const QString &cellText)
    {
        auto workbook = std::make_shared<Workbook>();
        workbook->addSheet(QStringLiteral("Report")).add({t(cellText)});
        pending->addResult(workbook);
        pending->finish();
    }
    void fail(const char *text)
    {
        pending->setException(std::make_exception_ptr(std::runtime_error(text)));
        pending->finish();
    }
    // A folder that does not exist gives an empty list, so this also works when nothing was
    // exported.
    QStringList exported() const { return QDir(exports()).entryList(QDir::Files); }
};

// Answers the folder dialog once it opens: types `folder`, or cancels when it is empty.
void answerFolderDialog(const QString &folder, QString *title)
{
    // The dialog opens at some point after the workbook arrives, while the test is waiting in an
    // event loop, so a timer looks for it. Call this before that wait starts, and keep the string
    // behind title alive until the dialog has been answered.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, folder, title] {
        auto *dialog = qobject_cast<TextPromptDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is answered, so no later tick can answer twice. The timer is
        // deleted later because this code runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        *title = dialog->windowTitle();
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->field()->setText(folder);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    poll->start();
}

} // namespace

class ExportButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void sharingIsBusyWhileTheWorkbookIsBuiltThenHandsTheFileOn()
    {
        Harness h(QStringLiteral("Trial-Balance"));
        QVERIFY(h.buttonsShown());
        QCOMPARE(h.shareButton()->toolTip(), QString("Export to Excel"));
        QCOMPARE(h.folderButton()->toolTip(), QString("Save to a folder"));

        QTest::mouseClick(h.shareButton(), Qt::LeftButton);
        // The busy state must be set within the click itself, so these checks do not wait.
        QVERIFY(h.button->isBusy());
        QVERIFY(!h.buttonsShown());
        QVERIFY(h.button->findChild<QWidget *>(QStringLiteral("exportBusy"))->isVisible());
        // A second press while busy starts nothing.
        h.button->share();
        h.button->saveToFolder();
        QCOMPARE(h.builds, 1);

        h.deliver(QStringLiteral("figures"));
        QTRY_VERIFY(!h.button->isBusy());
        QVERIFY(h.buttonsShown());
        QCOMPARE(h.exported(), QStringList{"Trial-Balance-20240405-1645.xlsx"});
        QCOMPARE(h.share.storedFiles.size(), 1);
        const auto &shared = h.share.storedFiles[0];
        QCOMPARE(shared.path, h.exports() + "/Trial-Balance-20240405-1645.xlsx");
        // With no subject given, the title serves as the subject.
        QCOMPARE(shared.subject, QString("Trial-Balance"));
        QCOMPARE(shared.text, QString("Acme Traders \u2014 Trial-Balance"));
        QCOMPARE(shared.mimeType, QString("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        QCOMPARE(h.bar->text(), QString("Saved as Trial-Balance-20240405-1645.xlsx"));
    }

    void subjectAndBusinessNameOfTheShare()
    {
        // A business name of blanks counts as missing and becomes "My Business". The given subject
        // replaces the subject alone; the text still carries the title "Masters".
        Harness h(QStringLiteral("Masters"), QStringLiteral("Parties, items, stock and units"),
                  exportBusinessName({{"business_name", "  "}}));
        h.button->share();
        h.deliver(QStringLiteral("x"));
        QTRY_COMPARE(h.share.storedFiles.size(), 1);
        QCOMPARE(h.share.storedFiles[0].subject, QString("Parties, items, stock and units"));
        QCOMPARE(h.share.storedFiles[0].text, QString("My Business \u2014 Masters"));
    }

    void failuresAreShownAndTheButtonsComeBack()
    {
        Harness h(QStringLiteral("Ledger"));
        // Here the builder throws before there is a future, and the next case fails through the
        // future. Both must end with the same kind of message and a usable button.
        h.throwOnBuild = "The ledger could not be read.";
        h.button->share();
        QTRY_COMPARE(h.bar->text(), QString("Export failed: The ledger could not be read."));
        QVERIFY(!h.button->isBusy());

        h.throwOnBuild.clear();
        h.button->share();
        h.fail("The books are locked.");
        QTRY_COMPARE(h.bar->text(), QString("Export failed: The books are locked."));
        QVERIFY(!h.button->isBusy());
        QVERIFY(h.buttonsShown());

        // A share sheet that cannot take the file: the file stays in the exports folder.
        h.share.failure = "No program can share this file.";
        h.button->share();
        h.deliver(QStringLiteral("x"));
        QTRY_COMPARE(h.bar->text(), QString("Export failed: No program can share this file."));
        QCOMPARE(h.exported(), QStringList{"Ledger-20240405-1645.xlsx"});
        QVERIFY(!h.button->isBusy());
    }

    void aStoppedBuildEndsTheExportSayingNothing()
    {
        Harness h(QStringLiteral("Ledger"));
        // No answer to the folder dialog is prepared, so the folder route must end before it asks
        // for one.
        for (const bool toFolder : {false, true}) {
            toFolder ? h.button->saveToFolder() : h.button->share();
            QVERIFY(h.button->isBusy());
            h.pending.reset(); // a promise dropped unfinished stops its future
            QTRY_VERIFY(!h.button->isBusy());
            QVERIFY(h.buttonsShown());
        }
        QCOMPARE(h.bar->text(), QString());
        QVERIFY(h.exported().isEmpty());
        QVERIFY(h.share.storedFiles.isEmpty());
    }

    void savingToAFolderLeavesTheFileInBothPlaces()
    {
        Harness h(QStringLiteral("Ledger"));
        QTemporaryDir to;
        QString title;
        // Set up before the click, since the dialog opens during the wait after deliver().
        answerFolderDialog(to.path(), &title);
        QTest::mouseClick(h.folderButton(), Qt::LeftButton);
        QVERIFY(h.button->isBusy());
        h.deliver(QStringLiteral("ledger"));
        QTRY_VERIFY(!h.button->isBusy());
        QCOMPARE(title, QString("Save the Ledger"));
        const QString copy = to.filePath(QStringLiteral("Ledger-20240405-1645.xlsx"));
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(h.exported(), QStringList{"Ledger-20240405-1645.xlsx"});
        QCOMPARE(h.bar->text(), "Saved to " + copy);
        QVERIFY(h.share.storedFiles.isEmpty());
    }

    void cancellingTheFolderDialogKeepsTheExportAndSaysNothing()
    {
        Harness h(QStringLiteral("Ledger"));
        QString title;
        // An empty folder makes the helper cancel. The file in the exports folder does not depend
        // on the dialog's answer, so it remains.
        answerFolderDialog(QString(), &title);
        h.button->saveToFolder();
        h.deliver(QStringLiteral("ledger"));
        QTRY_VERIFY(!h.button->isBusy());
        QCOMPARE(title, QString("Save the Ledger"));
        QCOMPARE(h.exported(), QStringList{"Ledger-20240405-1645.xlsx"});
        QCOMPARE(h.bar->text(), QString());
    }

    void aButtonClosedWhileBusyStillWritesTheFile()
    {
        Harness h(QStringLiteral("Ledger"));
        h.button->share();
        // Leaves h.button dangling, so the harness helpers that go through it must not be called
        // from here on. The export has to finish without its button, and no message is shown.
        delete h.button;
        h.deliver(QStringLiteral("ledger"));
        QTRY_COMPARE(h.exported(), QStringList{"Ledger-20240405-1645.xlsx"});
        QCOMPARE(h.bar->text(), QString());
    }

    void everyInteractiveWidgetHasAName()
    {
        Harness h(QStringLiteral("Ledger"));
        for (QWidget *w : h.button->findChildren<QWidget *>()) {
            // Widgets that cannot take focus are skipped. A failure prints the class name, as
            // there is no object name to print.
            if (w->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        }
    }
};

VARNELO_QTEST(ExportButtonTest)
#include "export_button_test.moc"
