/*
 * Drives the financial year split screen over a CompanyManager in a temporary folder, with a fake
 * clock and a recording launcher. The screen's questions go to the ask callback, which records
 * each one and hands back the next scripted answer, so the answers must be queued before split()
 * is called. The runs share one screen and one company: first a refusal, then a split that stays
 * in the old book, then a split that switches to the new one.
 */
#include "app/company_scope.h"
#include "features/settings/split_financial_year_screen.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"

#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class SplitFinancialYearScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void confirmsRunsAndOffersTheNewBook()
    {
        QTemporaryDir documents;
        // 15 Mar 2025 falls in the April to March year 2024-25, so the split date first offered is
        // 01 Apr 2024.
        testsupport::FakeClock clock{QDateTime(QDate(2025, 3, 15), QTime(9, 0))};
        testsupport::RecordingLauncher launcher;
        CompanyManager manager{documents.path(), clock};
        manager.ensureInitialized();
        const CompanyInfo acme = manager.createCompany("Acme Traders");
        std::optional<CompanyInfo> switchedTo;
        AppActions appActions;
        appActions.switchCompany = [&switchedTo](const std::optional<CompanyInfo> &next) { switchedTo = next; };
        CompanyScope scope(acme, appActions, CompanyPlatform{manager, launcher, clock});

        struct Asked
        {
            QString title, text, back, go;
        };
        QList<Asked> asked;
        QList<bool> answers;
        int closed = 0;
        SplitFinancialYearScreen::Actions actions;
        actions.close = [&closed] { ++closed; };
        actions.ask = [&](QWidget *, const QString &title, const QString &text, const QString &back, const QString &go) {
            asked.append({title, text, back, go});
            // takeFirst() needs a non-empty list, so a run must queue at least as many answers as
            // it will be asked questions.
            return answers.takeFirst();
        };
        actions.inform = [](QWidget *, const QString &title, const QString &text) {
            // QFAIL returns from this lambda only: the failure is recorded, but the test goes on.
            QFAIL(qPrintable(title + ": " + text));
        };
        SplitFinancialYearScreen screen(scope, actions);
        screen.show();
        QCOMPARE(screen.findChild<QLabel *>("splitDateText")->text(), QString("01 Apr 2024 — \"2024-25\""));
        QVERIFY(screen.findChild<QRadioButton *>("restartNumberingChoice")->isChecked());

        // Cancelled: nothing is created.
        answers = {false};
        screen.split();
        QCOMPARE(asked.last().title, QString("Split financial year?"));
        QVERIFY(asked.last().text.startsWith("This creates a new company, \"Acme Traders (2024-25)\", starting 01 Apr 2024."));
        QCOMPARE(manager.listCompanies().size(), 1);

        // "Stay here" closes the screen with the old company open.
        screen.setSplitDate(QDate(2025, 4, 1));
        answers = {true, false};
        screen.split();
        // split() returns while the work is still going on, so the close is waited for below
        // instead of compared at once.
        QVERIFY(screen.isBusy());
        QTRY_COMPARE(closed, 1);
        QCOMPARE(asked.last().title, QString("Split complete"));
        QCOMPARE(asked.last().text, QString("Carried forward:\n0 accounts\n0 parties\n0 items\n\nOpen \"Acme Traders "
                                            "(2025-26)\" now?"));
        QCOMPARE(asked.last().back, QString("Stay here"));
        QVERIFY(!switchedTo);

        // "Open it" switches the window to the new book.
        clock.advanceMs(60 * 1000);
        answers = {true, true};
        screen.split();
        QTRY_VERIFY(switchedTo.has_value());
        QCOMPARE(switchedTo->name, QString("Acme Traders (2025-26)"));
        QCOMPARE(switchedTo->previousCompanyId, acme.id);
        // Acme Traders and one book from each confirmed run: the second split at the same date
        // makes another company, and the cancelled run added none.
        QCOMPARE(manager.listCompanies().size(), 3);
    }
};

VARNELO_QTEST(SplitFinancialYearScreenTest)
#include "split_financial_year_screen_test.moc"
