/*
 * Checks the help screen's search and the first-time tips through real widgets. The search tests
 * set a query, then read the section cards back from the widget tree by object name, so they
 * depend on those names and not on the screen's inner state. The tip test runs against a temporary
 * database whose answers arrive later through the event loop, which is why it polls where the
 * search tests compare at once.
 */
#include "core/help/help_content.h"
#include "data/database/store/settings_queries_worker.h"
#include "features/common/first_time_tip.h"
#include "features/help/help_screen.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/temp_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// Looked up afresh on each call, because a query changes which cards exist and a kept pointer
// could outlive its card.
QList<QFrame *> sections(const HelpScreen &screen)
{
    return screen.findChildren<QFrame *>("helpSection");
}

// Asks about visibility relative to the card, so the result does not depend on the card itself
// being shown or scrolled into view.
bool open(QFrame *section)
{
    return section->findChild<QWidget *>("sectionAnswers")->isVisibleTo(section);
}

} // namespace

class HelpScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void searchFiltersSectionsAndOpensCards()
    {
        HelpScreen screen({});
        screen.resize(900, 700);
        screen.show();
        QCOMPARE(sections(screen).size(), 14);
        for (QFrame *s : sections(screen))
            QVERIFY(!open(s));
        QVERIFY(screen.findChild<QWidget *>("stillStuckCard"));
        testsupport::saveScreenshots(&screen, "help");

        // Spaces match every topic and open every card.
        QTest::keyClicks(screen.searchField(), "  ");
        QCOMPARE(sections(screen).size(), 14);
        for (QFrame *s : sections(screen))
            QVERIFY(open(s));

        screen.setQuery("how to take a backup");
        QVERIFY(!sections(screen).isEmpty());
        const auto questions = screen.findChildren<QLabel *>("helpQuestion");
        QVERIFY(std::any_of(questions.begin(), questions.end(),
                            [](QLabel *q) { return q->text() == "How do I keep my data safe?"; }));

        // One topic matches, and its header must use the singular form of the count.
        screen.setQuery("cmp-08");
        QCOMPARE(sections(screen).size(), 1);
        QCOMPARE(sections(screen)[0]->findChild<QToolButton *>("sectionHeader")->property("countText").toString(),
                 QString("1 answer"));

        screen.setQuery("zebra crossing");
        QVERIFY(sections(screen).isEmpty());
        QVERIFY(!screen.findChild<QWidget *>("stillStuckCard"));
        QCOMPARE(screen.findChild<QLabel *>("noResultText")->text(), QString("Nothing found for \"zebra crossing\""));

        // The clear button empties the query; cards start closed again.
        QTest::mouseClick(screen.findChild<QToolButton *>("clearSearchButton"), Qt::LeftButton);
        QVERIFY(screen.searchField()->text().isEmpty());
        QCOMPARE(sections(screen).size(), 14);
        QVERIFY(!open(sections(screen)[0]));
    }

    void aSectionKeepsTheUsersChoiceWhileTheSameTopicsShow()
    {
        HelpScreen screen({});
        screen.show();
        sections(screen)[2]->findChild<QToolButton *>("sectionHeader")->click();
        QVERIFY(open(sections(screen)[2]));
        // Both queries run without a pause; the card opened by hand must come through them open,
        // and its untouched neighbour closed.
        screen.setQuery("x");
        screen.setQuery("");
        QVERIFY(open(sections(screen)[2]));
        QVERIFY(!open(sections(screen)[1]));
    }

    void tipsAreRememberedOnePerId()
    {
        testsupport::TempDatabase temp;
        AppDatabase &db = temp.db();
        // Written before the tips exist, so the third tip finds a stored value while the first two
        // find no row.
        temp.sync([&db](sql::Executor &ex) { saveSetting(ex, db, "tip_seen_journal_entry", "0"); });
        QWidget host;
        FirstTimeTip sale(db, "new_sale", "Sale tip", Glyph::lightbulb, &host);
        FirstTimeTip purchase(db, "new_purchase", "Purchase tip", Glyph::lightbulb, &host);
        FirstTimeTip zero(db, "journal_entry", "Journal tip", Glyph::lightbulb, &host);
        host.show();
        // Each tip reads its own setting, so each shows when its own answer arrives.
        QTRY_VERIFY(sale.isVisible());
        QTRY_VERIFY(purchase.isVisible());
        QTRY_VERIFY(zero.isVisible()); // a stored "0" still shows
        QTest::mouseClick(sale.findChild<QToolButton *>("tipCloseButton"), Qt::LeftButton);
        // The key is tip_seen_ followed by the tip's id. Closing saves in the background, so the
        // read is repeated until the value is there.
        QTRY_COMPARE(temp.sync([&db](sql::Executor &ex) { return readSetting(ex, db, "tip_seen_new_sale"); }),
                     std::optional<QString>("1"));
        testsupport::drainWorker(db);
        QVERIFY(!sale.isVisible());
        QVERIFY(purchase.isVisible());
    }
};

VARNELO_QTEST(HelpScreenTest)
#include "help_screen_test.moc"
