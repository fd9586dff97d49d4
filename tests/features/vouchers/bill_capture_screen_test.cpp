// The review of a read supplier bill, driven by object names: what it shows for a read bill, a bill with
// nothing recognised and an unreadable file, and what each button hands back; its item rows ticked by mouse and
// keyboard, and a bill of thousands of rows; the capture from the file to the review page, its refusals and a
// caller that closes while the file is read.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/import/import_cancel.h"
#include "core/import/import_test_support.h"
#include "core/theme/app_theme.h"
#include "features/common/message_bar.h"
#include "features/common/reading_card.h"
#include "features/vouchers/bill_capture_lines.h"
#include "features/vouchers/bill_capture_screen.h"
#include "services/company/company_manager.h"
#include "services/import/import_files.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using Answer = std::optional<BillCaptureResult>;

PickedFile file(const QString &name, qint64 size = 2048) { return PickedFile{"/bills/" + name, name, {}, size}; }

CapturedBill readBill()
{
    CapturedBill bill;
    bill.invoiceNo = {QString("SH/118"), Confidence::high};
    bill.date = {QDate(2024, 6, 5), Confidence::low};
    bill.supplierName = {QString("Sharma Hardware"), Confidence::low};
    bill.gstin = {QString("27ABCDE1234F1Z0"), Confidence::high};
    bill.total = {21282.25, Confidence::low};
    bill.taxable = {19525.0, Confidence::high};
    bill.lines = {{"Steel bolt", 10, "NOS", 12.5, 18}, {"Cement bag", 50, "", 380, 2.5}, {"Wire", 1, "", 90, 0}};
    bill.rawText = QString(5000, QLatin1Char('a'));
    return bill;
}

struct Review
{
    explicit Review(CapturedBill bill, std::optional<QString> notice = {}, PickedFile f = file("bill.pdf"))
    {
        screen = new BillCaptureScreen(f, std::move(bill), std::move(notice), [this](const Answer &a) {
            answer = a;
            ++answers;
        });
        screen->resize(900, 1400);
        screen->show();
    }
    ~Review() { delete screen; }
    template <class W = QWidget> W *find(const QString &name) const { return screen->findChild<W *>(name); }
    void click(const QString &name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

    BillLinesView *lines() const { return find<BillLinesView>("billCaptureLines"); }
    QModelIndex line(int row) const { return lines()->model()->index(row, 0); }
    bool ticked(int row) const { return line(row).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    QString subtitle(int row) const { return line(row).data(BillLinesModel::subtitleRole).toString(); }
    // A click on the row's box, or elsewhere on the row.
    void clickLine(int row, bool onTheBox = true)
    {
        lines()->scrollTo(line(row));
        const QRect r = lines()->visualRect(line(row));
        const int x = onTheBox ? r.left() + lines()->boxColumnWidth() / 2 : r.center().x();
        QTest::mouseClick(lines()->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }

    BillCaptureScreen *screen = nullptr;
    Answer answer;
    int answers = 0;
};

// A company window with a caller page on its navigator, for the capture from the file to the review page.
struct CaptureWindow
{
    CaptureWindow()
    {
        manager.ensureInitialized();
        company = manager.createCompany("Shop");
        scope = std::make_unique<CompanyScope>(company, AppActions{[](const std::optional<CompanyInfo> &) {}, {}, {}},
                                               CompanyPlatform{manager, launcher, clock});
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        nav = std::make_unique<Navigator>(*scope, stack);
        stack->addWidget(new QWidget); // the base page
        caller = new QWidget;
        nav->push(caller);
        window.resize(900, 900);
        window.show();
    }
    PickedFile write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return *pickFileAtPath(f.fileName());
    }
    // Starts a capture from the caller; the answer lands in the returned value once given.
    std::shared_ptr<std::optional<Answer>> run(FileBillCapture &capture, const BillReadContext &context = {})
    {
        auto answer = std::make_shared<std::optional<Answer>>();
        capture.capture(caller, context).then([answer](const Answer &a) { *answer = a; });
        return answer;
    }

    QTemporaryDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    testsupport::RecordingLauncher launcher;
    CompanyManager manager{dir.path(), clock};
    CompanyInfo company;
    std::unique_ptr<CompanyScope> scope;
    QWidget window;
    MessageBar *bar = nullptr;
    std::unique_ptr<Navigator> nav;
    QWidget *caller = nullptr;
};

// A reader that would never end by itself: it reads until its read is abandoned. It keeps the GSTIN it was told
// (before it counts itself started) and counts the reads started and ended.
struct EndlessReader
{
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QString> ownGstin = std::make_shared<QString>();

    FileBillCapture::Reader reader() const
    {
        return [started = started, ended = ended, ownGstin = ownGstin](const PickedFile &,
                                                                       const BillReadContext &context) -> BillRead {
            *ownGstin = context.ownGstin;
            started->fetch_add(1);
            struct End
            {
                std::atomic<int> &count;
                ~End() { count.fetch_add(1); }
            } end{*ended};
            while (true)
                checkImportCancelled();
        };
    }
};

} // namespace

// A program quitting while a bill is read away from the window: the read is abandoned, so the program ends (the
// thread pool's threads are waited for as it ends) instead of running on without a window.
VARNELO_TEST_HELPER(quitWhileABillIsRead)
{
    Q_UNUSED(arguments);
    CaptureWindow w;
    EndlessReader endless;
    FileBillCapture capture(
        *w.nav, [&](QWidget *, const QString &) { return std::optional<PickedFile>(w.write("bill.csv", "x")); }, {},
        endless.reader());
    w.run(capture);
    if (!QTest::qWaitFor([&] { return endless.started->load() == 1; }, 60000))
        return 3;
    std::printf("reading\n");
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

// Reads a PDF that Poppler would draw for hours through the program's own reader, and quits while it reads.
VARNELO_TEST_HELPER(quitWhileAPdfDrawsWithoutEnd)
{
    Q_UNUSED(arguments);
    CaptureWindow w;
    FileBillCapture capture(*w.nav, [&](QWidget *, const QString &) {
        return std::optional<PickedFile>(w.write("bill.pdf", importtest::formsDrawnTenfold(9)));
    });
    w.run(capture);
    QTest::qWait(500);
    std::printf("reading\n");
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

class BillCaptureScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void aReadBillIsShownAndUseThisHandsBackWhatWasKept()
    {
        Review r(readBill());
        QCOMPARE(r.find<QLabel>("billCaptureFileSize")->text(), QString::fromUtf8("2 KB · will be attached to this purchase"));
        QCOMPARE(r.find<QLabel>("billCaptureFound")->text(),
                 QString::fromUtf8("6 field(s) found and 3 item row(s). Check them against the bill before applying — "
                                   "anything marked \"check this\" was a guess."));
        QCOMPARE(r.find<QLabel>("billCaptureInvoiceHint")->text(), QString("Read from the bill"));
        QCOMPARE(r.find<QPushButton>("billCaptureDateButton")->text(), QString("Invoice date: 05 Jun 2024"));
        QVERIFY(r.find<QLabel>("billCaptureDateNote"));
        QCOMPARE(r.find<QLabel>("billCaptureGstin")->text(), QString("GSTIN 27ABCDE1234F1Z0"));
        QCOMPARE(r.find<QLabel>("billCaptureTotal")->text(), QString::fromUtf8("Total: ₹21,282.25  (check this)"));
        QVERIFY(!r.find<QLabel>("billCaptureTax"));
        QCOMPARE(r.subtitle(0), QString::fromUtf8("10 NOS × ₹12.50 · GST 18%"));
        QCOMPARE(r.subtitle(1), QString::fromUtf8("50 × ₹380.00 · GST 3%"));
        QCOMPARE(r.subtitle(2), QString::fromUtf8("1 × ₹90.00"));
        QCOMPARE(r.line(1).data().toString(), QString("Cement bag"));

        // The read text, cut at 4,000 characters.
        QVERIFY(!r.find<QPlainTextEdit>("billCaptureRawText")->isVisible());
        r.click("billTextToggle");
        QVERIFY(r.find<QPlainTextEdit>("billCaptureRawText")->isVisible());
        QCOMPARE(r.find<QPlainTextEdit>("billCaptureRawText")->toPlainText(), QString(4000, QLatin1Char('a')) + "\n…");

        // Lines: untick one, "Select all" brings it back; "Clear all" leaves none.
        QCOMPARE(r.find<QPushButton>("billCaptureToggleLines")->text(), QString("Clear all"));
        r.clickLine(1);
        QCOMPARE(r.find<QPushButton>("billCaptureToggleLines")->text(), QString("Select all"));
        QCOMPARE(r.screen->result().lines.size(), size_t(2));
        r.click("billCaptureToggleLines");
        QCOMPARE(r.screen->result().lines.size(), size_t(3));
        QVERIFY(r.ticked(1));
        r.clickLine(2);

        QLineEdit *number = r.find<QLineEdit>("billCaptureInvoiceNo");
        number->setText("  SH/118-A ");
        r.click("billCaptureUseButton");
        QCOMPARE(r.answers, 1);
        QVERIFY(r.answer);
        QCOMPARE(r.answer->invoiceNo, std::optional<QString>("SH/118-A"));
        QCOMPARE(r.answer->billDate, std::optional<QDateTime>(QDateTime(QDate(2024, 6, 5), QTime(0, 0))));
        QCOMPARE(r.answer->gstin, std::optional<QString>("27ABCDE1234F1Z0"));
        QCOMPARE(r.answer->supplierName, std::optional<QString>("Sharma Hardware"));
        QCOMPARE(r.answer->lines.size(), size_t(2));
        QCOMPARE(r.answer->lines[1].description, QString("Cement bag"));
        r.click("billCaptureCancelButton"); // one answer only
        QCOMPARE(r.answers, 1);
    }

    void whatWasLeftOutIsNamed()
    {
        {
            Review clean(readBill());
            QVERIFY(!clean.find<QLabel>("billCaptureProblems"));
        }
        {
            // A tax summed from its parts that the total does not agree with is marked like the total.
            CapturedBill doubtful = readBill();
            doubtful.tax = {1757.25, Confidence::low};
            Review d(doubtful);
            QCOMPARE(d.find<QLabel>("billCaptureTax")->text(), QString::fromUtf8("Tax: ₹1,757.25  (check this)"));
            QCOMPARE(d.find<QLabel>("billCaptureTaxable")->text(), QString::fromUtf8("Taxable value: ₹19,525.00"));
        }
        CapturedBill bill = readBill();
        const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
        bill.problems = {QString::fromUtf8("Left out — Total: Amount too large: 999999999999999999.00") + limit,
                         QString::fromUtf8("Left out — Item row \"Gold bar\": Amount too large: 20,00,00,00,000.00") +
                             limit,
                         QString::fromUtf8("Total: ₹1,250.00 is not the taxable value and tax added up (₹1,180.00)")};
        Review r(bill);
        QCOMPARE(r.find<QLabel>("billCaptureProblems")->text(), bill.problems.join('\n'));
        QCOMPARE(r.find<QLabel>("billCaptureProblems")->textFormat(), Qt::PlainText);
    }

    void clearedNumberAndClearAllGiveNeitherAndTheOtherButtonsAnswerAsNamed()
    {
        {
            Review r(readBill());
            r.find<QLineEdit>("billCaptureInvoiceNo")->setText("   ");
            r.click("billCaptureToggleLines");
            r.click("billCaptureUseButton");
            QCOMPARE(r.answer->invoiceNo, std::nullopt);
            QVERIFY(r.answer->lines.empty());
        }
        {
            Review r(readBill());
            r.click("billCaptureAttachButton");
            QCOMPARE(r.answer, Answer(BillCaptureResult::attachOnly(file("bill.pdf"))));
        }
        {
            Review r(readBill());
            r.click("billCaptureCancelButton");
            QCOMPARE(r.answers, 1);
            QCOMPARE(r.answer, Answer());
        }
    }

    void aGuessLeftAsReadGoesBackMarkedAndOneChangedDoesNot()
    {
        CapturedBill guessed;
        guessed.invoiceNo = {QString("14"), Confidence::low};
        guessed.date = {QDate(2026, 4, 2), Confidence::low};
        guessed.rawText = "No. 14, 2nd Cross\n02/04/2026";
        {
            Review r(guessed);
            r.click("billCaptureUseButton");
            QVERIFY(r.answer->invoiceNoGuess);
            QVERIFY(r.answer->billDateGuess);
        }
        {
            Review r(guessed);
            r.find<QLineEdit>("billCaptureInvoiceNo")->setText("SK/118");
            r.click("billCaptureUseButton");
            QCOMPARE(r.answer->invoiceNo, std::optional<QString>("SK/118"));
            QVERIFY(!r.answer->invoiceNoGuess);
            QVERIFY(r.answer->billDateGuess);
        }
        CapturedBill certain = guessed;
        certain.invoiceNo.confidence = Confidence::high;
        certain.date.confidence = Confidence::high;
        Review r(certain);
        r.click("billCaptureUseButton");
        QVERIFY(!r.answer->invoiceNoGuess);
        QVERIFY(!r.answer->billDateGuess);
    }

    void emptyAndUnreadableBillsSayWhyAndStillAttach()
    {
        CapturedBill small;
        small.supplierName = {QString("Om Traders"), Confidence::high};
        small.tax = {90.0, Confidence::high};
        small.rawText = "Supplier | Om Traders\nTax Amount | 90";
        {
            Review r(small, {}, file("bill.csv"));
            QCOMPARE(r.find<QLabel>("billCaptureNoteTitle")->text(), QString("No fields recognised"));
            QVERIFY(!r.find<QWidget>("billCaptureFigures")); // a tax alone shows no figures
            QCOMPARE(r.find<QLabel>("billCaptureInvoiceHint")->text(), QString::fromUtf8("Not found on the bill — type it in"));
            QCOMPARE(r.find<QPushButton>("billCaptureDateButton")->text(),
                     QString::fromUtf8("Invoice date — not found, click to set"));
        }
        const QString scan = QString::fromUtf8("This PDF has no text in it — it is a scan or a photo. The file will "
                                               "still be attached to the bill; the figures need typing in.");
        Review r(CapturedBill{}, scan);
        QCOMPARE(r.find<QLabel>("billCaptureNoteTitle")->text(), QString("Nothing could be read automatically"));
        QCOMPARE(r.find<QLabel>("billCaptureNoteText")->text(), scan);
        QVERIFY(!r.find<QToolButton>("billTextToggle"));
        r.click("billCaptureUseButton");
        QCOMPARE(r.answer, Answer(BillCaptureResult::attachOnly(file("bill.pdf"))));
    }

    void captureReadsTheChosenFileIntoTheReviewPage()
    {
        CaptureWindow w;
        Navigator &nav = *w.nav;
        QWidget *caller = w.caller;
        MessageBar *bar = w.bar;
        const auto write = [&](const QString &name, const QByteArray &bytes) { return w.write(name, bytes); };
        std::optional<PickedFile> chosen;
        QString askedFor;
        FileBillCapture capture(nav, [&](QWidget *, const QString &what) {
            askedFor = what;
            return chosen;
        });
        const auto run = [&] { return w.run(capture); };

        // No file: nothing. An old .xls: the message, nothing, no page.
        auto none = run();
        QTRY_VERIFY(none->has_value());
        QCOMPARE(askedFor, QString("supplier bill"));
        QCOMPARE(**none, Answer());
        chosen = write("old.xls", "\xD0\xCF\x11\xE0");
        auto xls = run();
        QTRY_VERIFY(xls->has_value());
        QCOMPARE(**xls, Answer());
        QCOMPARE(bar->text(), QString("The old .xls format cannot be read. Save it as .xlsx or .csv and try again."));
        QCOMPARE(nav.top(), caller);

        // A PDF under another extension is read as a PDF; the page answers and closes.
        chosen = write("bill.bin", importtest::makePdf({importtest::textStream("(Invoice No: P-9) Tj")}));
        auto pdf = run();
        QTRY_VERIFY(qobject_cast<BillCaptureScreen *>(nav.top()));
        QCOMPARE(nav.top()->findChild<QLineEdit *>("billCaptureInvoiceNo")->text(), QString("P-9"));
        QTest::mouseClick(nav.top()->findChild<QPushButton *>("billCaptureUseButton"), Qt::LeftButton);
        QTRY_VERIFY(pdf->has_value());
        QCOMPARE((**pdf)->invoiceNo, std::optional<QString>("P-9"));
        QCOMPARE(nav.top(), caller);

        // A table the reader refuses: its sentence as the notice.
        chosen = write("bill.xlsx", QByteArray("PK\x03\x04broken", 10));
        auto broken = run();
        QTRY_VERIFY(qobject_cast<BillCaptureScreen *>(nav.top()));
        QCOMPARE(nav.top()->findChild<QLabel *>("billCaptureNoteTitle")->text(), QString("Nothing could be read automatically"));
        nav.close(nav.top()); // closed without an answer
        QTRY_VERIFY(broken->has_value());
        QCOMPARE(**broken, Answer());

        // Cancel on the reading page: the read is abandoned, nothing is answered and no review page opens.
        // (a file large enough that its read is still running when the page is looked at)
        QByteArray big = "Invoice No,C-5\n";
        while (big.size() < 24 * 1024 * 1024)
            big += "Steel bolt,10,NOS,12.50,125.00,18%,Cement bag,50,,380.00,19400.00,5%\n";
        chosen = write("big.csv", big);
        auto cancelled = run();
        QCOMPARE(nav.top()->objectName(), QString("billReadingPage"));
        QCOMPARE(nav.top()->findChild<QLabel *>("readingText")->text(), QString("Reading big.csv\u2026"));
        QTest::mouseClick(nav.top()->findChild<QPushButton *>("cancelReadingButton"), Qt::LeftButton);
        QTRY_VERIFY(cancelled->has_value());
        QCOMPARE(**cancelled, Answer());
        QTRY_COMPARE(nav.top(), caller);
        testsupport::settleJobs();
        QCOMPARE(nav.top(), caller);

        // The caller closes while the file is read: nothing, and no page.
        chosen = write("late.csv", "Invoice No,C-4\n");
        auto late = run();
        nav.close(caller);
        QTRY_VERIFY(late->has_value());
        QCOMPARE(**late, Answer());
        testsupport::settleJobs();
        QVERIFY(!qobject_cast<BillCaptureScreen *>(nav.top()));
    }

    void aReadIsToldTheCompanysGstinAndEndsWhenAbandoned()
    {
        CaptureWindow w;
        EndlessReader endless;
        FileBillCapture capture(
            *w.nav, [&](QWidget *, const QString &) { return std::optional<PickedFile>(w.write("bill.pdf", "x")); }, {},
            endless.reader());
        BillReadContext context;
        context.ownGstin = "27AAAAA0000A1Z5";

        // Cancel on the reading page ends the read itself, not only the page.
        auto cancelled = w.run(capture, context);
        QTRY_COMPARE(endless.started->load(), 1);
        QCOMPARE(*endless.ownGstin, QString("27AAAAA0000A1Z5"));
        QCOMPARE(w.nav->top()->objectName(), QString("billReadingPage"));
        QTest::mouseClick(w.nav->top()->findChild<QPushButton *>("cancelReadingButton"), Qt::LeftButton);
        QTRY_COMPARE(endless.ended->load(), 1);
        QTRY_VERIFY(cancelled->has_value());
        QCOMPARE(**cancelled, Answer());
        QCOMPARE(w.nav->top(), w.caller);

        // The caller closing ends it too.
        auto closed = w.run(capture, context);
        QTRY_COMPARE(endless.started->load(), 2);
        w.nav->close(w.caller);
        QTRY_COMPARE(endless.ended->load(), 2);
        QTRY_VERIFY(closed->has_value());
        QCOMPARE(**closed, Answer());
    }

    // Each helper starts a read, says "reading" and quits: the program ends, well inside the minutes the read
    // alone would take (bounded only so that a read never abandoned fails here, not at the suite's timeout).
    void quittingWhileABillIsReadEndsTheProgram_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::newRow("a reader that waits for its flag") << QString("quitWhileABillIsRead");
        // The program's own reader busy in Poppler: the reading process goes with the program.
        QTest::newRow("a PDF that draws without end") << QString("quitWhileAPdfDrawsWithoutEnd");
    }

    void quittingWhileABillIsReadEndsTheProgram()
    {
        QFETCH(QString, helper);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), testsupport::helperArguments(helper.toLatin1().constData()));
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(60000);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "the program was still running after it quit");
        QCOMPARE(child.readAllStandardOutput(), QByteArray("reading\n"));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void rowsWhoseFiguresDoNotCheckStartUntickedAndMarked()
    {
        CapturedBill bill = readBill();
        bill.lines = {{"Steel bolt", 10, "NOS", 12.5, 18},
                      {"Cement bag", 50, "", 380, 18, true},
                      {"MS angle 40x40", 300, "", 2, 0, false, false},
                      {"Binding wire", 20, "KG", 85, 18, false, true, 5},
                      {"Tie rod", 4, "", 120, 0, false, false, 0, true}};
        bill.problems << QString::fromUtf8(
            "Left out — Item row \"Steel bolt\": Amount too large: 1,00,00,00,00,000.00");
        Review r(bill);
        struct Row
        {
            bool ticked;
            const char *subtitle;
            bool checks;
        };
        const Row rows[] = {
            {true, "10 NOS × ₹12.50 · GST 18%", true},
            {true, "50 × ₹380.00 · GST 18% (from the bill's totals)", true},
            {false, "300 × ₹2.00  (check this)", false},
            {true, "20 KG × ₹85.00 − 5% · GST 18%", true},
            {false, "4 × ₹120.00 · GST not read  (check this)", false},
        };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.ticked(i), rows[i].ticked);
            QCOMPARE(r.subtitle(i), QString::fromUtf8(rows[i].subtitle));
            QCOMPARE(r.line(i).data(BillLinesModel::checksRole).toBool(), rows[i].checks);
        }
        QVERIFY(r.find<QLabel>("billCaptureLinesNote")
                    ->text()
                    .endsWith(QString::fromUtf8(
                        "Rows marked \"check this\" start unticked: their quantity × rate does not give their "
                        "amount on the bill, their GST rate was not read, or the rows do not add up to the bill's "
                        "figures.")));
        // Before "Use this": which rows do not check, and how many the bill's table held that were left out.
        QCOMPARE(r.find<QLabel>("billCaptureLinesCheck")->text(),
                 QString::fromUtf8("2 rows do not check and are not added unless you tick them: MS angle 40x40; Tie "
                                   "rod. 1 item row of the bill was left out."));
        QCOMPARE(r.find<QPushButton>("billCaptureToggleLines")->text(), QString("Select all"));
        QCOMPARE(r.screen->result().lines.size(), size_t(3));
        QCOMPARE(r.screen->result().lines[2].discountPercent, 5.0);
        QCOMPARE(r.screen->result().total, std::optional<double>(21282.25));
        r.click("billCaptureToggleLines");
        QCOMPARE(r.screen->result().lines.size(), size_t(5));

        // Without such a row the note has no such sentence.
        Review clean(readBill());
        QVERIFY(!clean.find<QLabel>("billCaptureLinesNote")->text().contains("check this"));
        QVERIFY(!clean.find<QLabel>("billCaptureLinesCheck"));
    }

    // The rows are a grid for the keyboard: the arrows and Home move, Space ticks or unticks the current row, a
    // click beside the box only makes its row current, and Enter from the list is "Use this".
    void theRowsAreTickedFromTheKeyboard()
    {
        Review r(readBill());
        BillLinesView *list = r.lines();
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!r.ticked(0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(r.ticked(0));
        QVERIFY(r.ticked(1));
        QVERIFY(!r.ticked(2));
        QCOMPARE(r.find<QPushButton>("billCaptureToggleLines")->text(), QString("Select all"));
        r.clickLine(1, false);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(r.ticked(1));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(r.answers, 1);
        QCOMPARE(r.answer->lines.size(), size_t(2));
        QCOMPARE(r.answer->lines[1].description, QString("Cement bag"));
    }

    // Screen readers see each row as a list item, ticked or not, which their toggle action ticks or unticks.
    void theRowsAreTickedByScreenReaders()
    {
        Review r(readBill());
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(r.lines());
        QCOMPARE(access->role(), QAccessible::List);
        QCOMPARE(access->text(QAccessible::Name), QString("Item rows"));
        QCOMPARE(access->childCount(), 3);
        QAccessibleInterface *row = access->child(1);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), QString("Cement bag, ") + r.subtitle(1));
        QCOMPARE(row->childCount(), 0);
        QVERIFY(row->state().checkable);
        const bool was = r.ticked(1);
        QCOMPARE(bool(row->state().checked), was);
        QVERIFY(!row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(r.ticked(1), !was);
        QCOMPARE(bool(row->state().checked), !was);
    }

    // A bill of thousands of rows: no widget a row, a list that scrolls inside the page, every row kept or none at
    // once; the sentences about rows name the first ten and count the rest.
    void aLongBillIsListedWithoutAWidgetARow()
    {
        CapturedBill bill = readBill();
        bill.lines.clear();
        for (int i = 0; i < 20000; ++i)
            bill.lines.push_back({QString("Brass hinge %1").arg(i + 1), 2, "NOS", 45, 18, false, i % 1000 != 7});
        for (int i = 0; i < 12; ++i)
            bill.problems << QString::fromUtf8("Left out — Item row \"Gold bar %1\": Amount too large").arg(i);
        const QString total =
            QString::fromUtf8("Total: ₹1,250.00 is not the taxable value and tax added up (₹1,180.00)");
        bill.problems << total;
        Review r(bill);
        QVERIFY(r.screen->findChildren<QWidget *>().size() < 200);
        QCOMPARE(r.lines()->model()->rowCount(), 20000);
        QVERIFY(r.lines()->height() < r.screen->height());
        QCOMPARE(r.screen->result().lines.size(), size_t(19980));
        QVERIFY(!r.ticked(19007));
        r.clickLine(19007);
        QVERIFY(r.ticked(19007));
        r.click("billCaptureToggleLines");
        QCOMPARE(r.screen->result().lines.size(), size_t(20000));
        r.click("billCaptureToggleLines");
        QVERIFY(r.screen->result().lines.empty());

        QStringList named;
        for (int i = 7; i < 10000; i += 1000)
            named << QString("Brass hinge %1").arg(i + 1);
        QCOMPARE(r.find<QLabel>("billCaptureLinesCheck")->text(),
                 "20 rows do not check and are not added unless you tick them: " + named.join("; ") +
                     " and 10 more. 12 item rows of the bill were left out.");
        QStringList problems = bill.problems.mid(0, 10);
        problems << QString::fromUtf8("…and 2 more") << total;
        QCOMPARE(r.find<QLabel>("billCaptureProblems")->text(), problems.join('\n'));
    }

    // The sentence that a read takes long comes under Cancel, so a click aimed at Cancel meanwhile still hits it.
    void cancelStaysWhereItWasWhenTheReadTakesLong()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *card = new ReadingCard("bill.pdf", QDeadlineTimer(200), &page);
        column->addWidget(card);
        column->addStretch();
        page.resize(800, 600);
        page.show();
        testsupport::settleEvents();
        auto *cancel = card->findChild<QPushButton *>("cancelReadingButton");
        QVERIFY(!card->findChild<QLabel *>("readingSlowText")->isVisible());
        const QRect before(cancel->mapTo(&page, QPoint(0, 0)), cancel->size());
        QTRY_VERIFY(card->findChild<QLabel *>("readingSlowText")->isVisible());
        testsupport::settleEvents();
        QCOMPARE(QRect(cancel->mapTo(&page, QPoint(0, 0)), cancel->size()), before);
    }

    // A credit note printed as accounting programs print it says at the top what it is, and no row is ticked.
    void aNoteSaysWhatItIsAndTicksNoRow()
    {
        const QString note = QStringLiteral(VARNELO_FIXTURES_DIR "/bills/documents/credit_note_plain_chromium.pdf");
        Review r(readBillFile(PickedFile{note, QStringLiteral("credit_note_plain_chromium.pdf")}).bill);
        QLabel *kind = r.find<QLabel>("billCaptureKind");
        QVERIFY(kind);
        QVERIFY2(kind->text().startsWith(QStringLiteral("This is a credit note")), qPrintable(kind->text()));
        QVERIFY(kind->text().endsWith(QStringLiteral(", not a bill")));
        QVERIFY(r.screen->result().lines.empty());
        QCOMPARE(r.find<QLabel>("billCaptureInvoiceHint")->text(), QString("Check this — it was a guess"));
        if (!testsupport::screenshotDir().isEmpty()) {
            r.screen->resize(1366, 900);
            testsupport::settleEvents();
            QVERIFY(testsupport::saveScreenshot(r.screen, "bill_capture_credit_note.png"));
        }
    }

    // Pictures for a person to look at (set VARNELO_SCREENSHOT_DIR).
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            CapturedBill bill = readBill();
            bill.rawText = "TAX INVOICE\nSharma Hardware\nInvoice No: SH/118\n...";
            // A description cut at a name's length, and what was left out.
            bill.lines.push_back({QString("Galvanised iron pipe, medium class, threaded both ends with sockets, "
                                          "for water mains and fire lines, IS 1239 Part 1, 50 mm nominal bo") +
                                      QChar(0x2026),
                                  4, "NOS", 1150, 18});
            // A rate taken from the bill's totals, and a row whose figures do not check.
            bill.lines[1].gstRate = 18;
            bill.lines[1].gstRateFromBill = true;
            bill.lines.push_back({"MS angle 40x40", 300, "", 2, 0, false, false});
            bill.problems = {QString::fromUtf8("Left out — Item row \"Gold bar\": Amount too large: "
                                               "20,00,00,00,000.00 (₹10,00,00,00,000 at most)"),
                             QString::fromUtf8("Total: ₹1,250.00 is not the taxable value and tax added up "
                                               "(₹1,180.00)")};
            for (int width : {1366, 800}) {
                Review r(bill);
                r.screen->resize(width, 1500);
                r.click("billTextToggle");
                testsupport::settleEvents();
                QVERIFY(testsupport::saveScreenshot(r.screen, QString("bill_capture_%1_%2.png").arg(tone).arg(width)));
            }
            // A bill as an accounting package prints it, read as the capture reads it: its rows on the review.
            const QString printed = QStringLiteral(VARNELO_FIXTURES_DIR "/bills/accounting_tax_invoice.pdf");
            Review real(readBillFile(PickedFile{printed, QStringLiteral("accounting_tax_invoice.pdf")}).bill);
            real.click("billTextToggle");
            testsupport::settleEvents();
            QVERIFY(testsupport::saveScreenshot(real.screen, "bill_capture_printed_" + tone + ".png"));
            // A long bill: its rows scroll in a list of their own.
            CapturedBill longBill = bill;
            for (int i = 0; i < 3000; ++i)
                longBill.lines.push_back({QString("Brass hinge 4 in lot %1").arg(i + 1), double(i % 7 + 1), "NOS", 45,
                                          18, false, i % 50 != 49});
            for (int width : {1366, 800}) {
                Review r(longBill);
                r.screen->resize(width, 768);
                testsupport::settleEvents();
                r.lines()->setFocus();
                QTest::keyClick(r.lines(), Qt::Key_Down);
                testsupport::settleEvents();
                QScrollBar *page = r.find<QScrollArea>("formScroll")->verticalScrollBar();
                page->setValue(page->maximum());
                testsupport::settleEvents();
                QVERIFY(testsupport::saveScreenshot(r.screen,
                                                    QString("bill_capture_long_%1_%2.png").arg(tone).arg(width)));
            }
            // The reading card once the read takes long: Cancel beside the bar, the sentence under it.
            QWidget reading;
            auto *column = new QVBoxLayout(&reading);
            column->addWidget(new ReadingCard("bill.pdf", QDeadlineTimer(0), &reading));
            column->addStretch();
            reading.resize(800, 200);
            reading.show();
            testsupport::settleEvents();
            QVERIFY(testsupport::saveScreenshot(&reading, "bill_reading_" + tone + ".png"));
            Review scan(CapturedBill{}, QStringLiteral("This PDF has no text in it — it is a scan or a photo."));
            QVERIFY(testsupport::saveScreenshot(scan.screen, "bill_capture_scan_" + tone + ".png"));
        }
    }
};

VARNELO_QTEST(BillCaptureScreenTest)
#include "bill_capture_screen_test.moc"
