#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/page.h"
#include "features/common/search_sheet.h"
#include "features/common/state_dropdown.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "features/common/dialogs.h"

namespace {

// A page that records what its loads hand over.
class ProbePage : public Page
{
public:
    ProbePage() : Page(QStringLiteral("Probe"), [this] { ++closed; })
    {
        setContent(new QLabel(QStringLiteral("content")));
    }
    QList<int> seen;
    int closed = 0;
};

} // namespace

class CommonWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    // Two reads raced on one channel: only the newer one's result arrives, whatever order they end in; a read on
    // another channel is not dropped by them. A failure shows "Could not load: …" with Retry, which runs the
    // loader again; a closed page gets nothing more.
    void aPageTakesOnlyTheResultsItStillWants()
    {
        ProbePage page;
        int loads = 0;
        page.setLoader([&] { ++loads; });
        QCOMPARE(page.state(), Page::State::loading);

        QPromise<int> older, newer, other;
        const auto keep = [&page](int value) { page.seen << value; };
        page.load(older.future(), keep);
        page.load(newer.future(), keep);
        page.load(other.future(), keep, 1);
        for (QPromise<int> *p : {&older, &newer, &other})
            p->start();
        newer.addResult(2);
        newer.finish();
        QTRY_COMPARE(page.seen, QList<int>{2});
        older.addResult(1);
        older.finish();
        other.addResult(3);
        other.finish();
        QTRY_COMPARE(page.seen, (QList<int>{2, 3}));

        QPromise<int> failing;
        page.load(failing.future(), keep);
        failing.start();
        failing.setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
        failing.finish();
        QTRY_COMPARE(page.state(), Page::State::error);
        QCOMPARE(page.stateText(), QString("Could not load: The disk is full."));
        auto *retry = page.findChild<QPushButton *>("retryButton");
        QVERIFY(!retry->isHidden());
        retry->click();
        QCOMPARE(loads, 1);
        QCOMPARE(page.state(), Page::State::loading);

        QPromise<int> late;
        page.load(late.future(), keep);
        page.finish();
        page.finish();
        QCOMPARE(page.closed, 1);
        late.start();
        late.addResult(4);
        late.finish();
        QTest::qWait(20); // nothing may arrive: give a wrong delivery its chance to happen
        QCOMPARE(page.seen, (QList<int>{2, 3}));
    }

    void chooseFileKeepsAskingUntilAFileIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("April.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();

        QWidget host;
        host.show();
        QString firstError;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TextPromptDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Choose the bank statement"));
            QTest::keyClicks(dialog->field(), dir.path());
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            firstError = dialog->errorText();
            dialog->field()->setText(" \"" + path + "\" ");
            QTest::mouseClick(dialog->findChild<QPushButton *>("acceptButton"), Qt::LeftButton);
        });
        const auto picked = chooseFile(&host, "bank statement");
        QCOMPARE(firstError, QString("No file at that path"));
        QVERIFY(picked);
        QCOMPARE(picked->path, path);
        QVERIFY(picked->isCsv());
    }

    void saveFileToFolderCopiesIntoTheNamedFolder()
    {
        QTemporaryDir from, to;
        QFile file(from.filePath("backup.sqlite"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        QWidget host;
        host.show();
        QString firstError;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TextPromptDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->field()->setText(file.fileName());
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            firstError = dialog->errorText();
            dialog->field()->setText("\"" + to.path() + "\" ");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        });
        const auto copy = saveFileToFolder(&host, file.fileName(), "backup");
        QCOMPARE(firstError, QString("No folder at that path"));
        QCOMPARE(copy, std::optional<QString>(to.filePath("backup.sqlite")));
    }

    void requiredStateDropdownValidatesAndGivesTheCode()
    {
        StateDropdown field("State", "Decides CGST+SGST vs IGST on invoices", true);
        QCOMPARE(field.comboBox()->count(), 36);
        QVERIFY(!field.validate());
        QCOMPARE(field.errorText(), QString("Select your state"));
        QString chosen;
        connect(&field, &StateDropdown::codeChosen, this, [&](const QString &code) { chosen = code; });
        const int delhi = field.comboBox()->findText("Delhi (07)");
        QVERIFY(delhi >= 0);
        field.comboBox()->setCurrentIndex(delhi);
        emit field.comboBox()->activated(delhi);
        QCOMPARE(chosen, QString("07"));
        QVERIFY(field.validate());
        field.setCode(QString("27"));
        QCOMPARE(field.code(), std::optional<QString>("27"));

        StateDropdown optional("State", {}, false);
        QVERIFY(optional.validate());
    }

    // Every glyph of the set has a drawing (a glyph added without one would be blank), drawn in the colour it
    // is given; redo is undo turned round.
    // The search sheet's rows are text only: a title over its second line, or a title alone and centred, each
    // two lines high and elided at the row's end. Pictures in both looks with a row chosen.
    void theSearchSheetsRowsAreTwoLinesOfText()
    {
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            looks.use(brightness);
            SearchSheetOptions options{QStringLiteral("Search items")};
            options.labels = {QStringLiteral("Basmati rice 5 kg"), QStringLiteral("Bath soap"),
                              QStringLiteral("Cotton bedsheet, double, with two pillow covers, printed, "
                                             "assorted colours and sizes")};
            options.subtitles = {QStringLiteral("HSN 1006 · 42 BAG in stock"), QString(),
                                 QStringLiteral("HSN 6304 · 7 PCS in stock")};
            options.newNoun = QStringLiteral("item");
            SearchSheet sheet(options);
            sheet.resize(480, 360);
            sheet.show();
            auto *list = sheet.findChild<QListView *>(QStringLiteral("searchList"));
            QVERIFY(list);
            list->setCurrentIndex(list->model()->index(1, 0));
            const int line = list->fontMetrics().height();
            for (int row = 0; row < 3; ++row)
                QCOMPARE(list->visualRect(list->model()->index(row, 0)).height(), line * 2 + 14);
            QVERIFY(testsupport::saveScreenshot(
                &sheet, "search_sheet_" + testsupport::ScreenshotLooks::name(brightness) + ".png"));
        }
    }

    void everyGlyphIsDrawnInItsColour()
    {
        const QColor ink(20, 90, 200);
        const auto image = [&](Glyph glyph) { return glyphIcon(glyph, ink, 24).pixmap(QSize(24, 24), 2.0).toImage(); };
        for (int g = 0; g <= int(Glyph::cropRotate); ++g) {
            const QImage drawn = image(Glyph(g));
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    if (pixel.alpha() == 255) {
                        // Within one step of the ink: the pixmap keeps its colours premultiplied.
                        QVERIFY(qAbs(pixel.red() - ink.red()) <= 1 && qAbs(pixel.green() - ink.green()) <= 1 &&
                                qAbs(pixel.blue() - ink.blue()) <= 1);
                        ++inked;
                    }
                }
            QVERIFY2(inked > 20, qPrintable(QStringLiteral("glyph %1 draws nothing").arg(g)));
        }
        // Smoothing does not fall on the same sub-pixels once turned round, so the edges may differ a little.
        const QImage redo = image(Glyph::redo);
        const QImage turned = image(Glyph::undo).mirrored(true, false);
        QCOMPARE(redo.size(), turned.size());
        int apart = 0;
        for (int y = 0; y < redo.height(); ++y)
            for (int x = 0; x < redo.width(); ++x)
                apart = std::max(apart, std::abs(redo.pixelColor(x, y).alpha() - turned.pixelColor(x, y).alpha()));
        QVERIFY2(apart <= 64, qPrintable(QString::number(apart)));
    }

    // A page whose read fails while it is still being built (before it is in its window) still shows the
    // message once it is placed; a widget already in a window without a bar shows nothing.
    void aMessageRaisedBeforeThePageIsPlacedStillShows()
    {
        QWidget window;
        auto *bar = new MessageBar(&window);
        window.show();
        auto *page = new QWidget;
        showMessage(page, QStringLiteral("Could not load: the file is busy"));
        page->setParent(&window);
        QTRY_COMPARE(bar->text(), QString("Could not load: the file is busy"));

        QWidget bare;
        auto *child = new QWidget(&bare);
        showMessage(child, QStringLiteral("nobody hears this"));
        QCoreApplication::processEvents();
        QCOMPARE(bar->text(), QString("Could not load: the file is busy"));
    }
};
VARNELO_QTEST(CommonWidgetsTest)
#include "common_widgets_test.moc"
