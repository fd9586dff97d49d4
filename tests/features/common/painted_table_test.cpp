/*
 * Shows a PaintedTable in a real window, or on its own, and checks its column geometry and its
 * row-opening signal. Column spans are read straight from the table and compared with font
 * metrics, while height and scroll range are read after the window is laid out. Clicks go to the
 * viewport at the centre of a cell found with cellRect, and keys go to the table itself. Events
 * must settle after each show or resize, as the positions and sizes read next depend on it.
 */
#include "features/common/painted_rows.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class PaintedTableTest : public QObject
{
    Q_OBJECT
private slots:
    // Columns are as wide as their widest text; spare width goes to the stretching column, and a window too
    // narrow for them scrolls the table sideways, headings with it. A fitted table is as tall as its rows.
    void columnsFitTheirTextsAndTheRestStretches()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *table = new PaintedTable(QStringLiteral("table"), &window);
        layout->addWidget(table);
        layout->addStretch(1);
        table->setColumns({{.title = QStringLiteral("Party"), .stretch = true},
                           {.title = QStringLiteral("Amount"), .number = true},
                           {.title = QStringLiteral("Note"), .width = 60}});
        table->setRows({{.cells = {QStringLiteral("Asha"), QStringLiteral("₹1,00,000.00"), QStringLiteral("x")}},
                        {.cells = {QStringLiteral("Mehta & Sons Construction Company"), QStringLiteral("₹5.00"),
                                   QStringLiteral("a note longer than its column")}}});
        table->setFitToRows(true);
        window.resize(900, 600);
        window.show();
        testsupport::settleEvents();

        const QFontMetrics fm(table->font());
        // Each span is a start and end pair. A width of 0 leaves nothing to spare, so these are
        // the narrowest spans and the baseline for the wide ones below.
        const auto natural = table->columnSpans(0);
        QCOMPARE(natural.size(), size_t(3));
        QVERIFY(natural[0].second - natural[0].first >= fm.horizontalAdvance("Mehta & Sons Construction Company"));
        QVERIFY(natural[1].second - natural[1].first >= fm.horizontalAdvance("₹1,00,000.00"));
        QCOMPARE(natural[2].second - natural[2].first, 60);
        const auto wide = table->columnSpans(2000);
        QVERIFY(wide[0].second - wide[0].first > natural[0].second - natural[0].first);
        QCOMPARE(wide[1].second - wide[1].first, natural[1].second - natural[1].first);
        // The spans stop 12 pixels short of the width asked for: at 2000 the last column ends at
        // 1988.
        QCOMPARE(wide.back().second, 2000 - 12);
        QCOMPARE(table->cellRect(1, 2).width(), 60);
        QCOMPARE(table->height(), table->headingHeight() + 2 * table->sizeHintForRow(0) + 2 * table->frameWidth());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

        // Only the width shrinks. 200 pixels cannot hold the long party name beside the fixed 60,
        // so a sideways range must appear.
        window.resize(200, 600);
        testsupport::settleEvents();
        QVERIFY(table->horizontalScrollBar()->maximum() > 0);
        // The scroll bar adds its own height to the table, so both rows keep their full space
        // above it.
        QCOMPARE(table->height(), table->headingHeight() + 2 * table->sizeHintForRow(0) + 2 * table->frameWidth() +
                                      table->horizontalScrollBar()->sizeHint().height());
    }

    // A row that opens something opens from its link cell or by Enter; a click elsewhere only picks it, and a
    // row without anything to open never reports.
    void aRowOpensFromItsLinkOrByEnter()
    {
        PaintedTable table(QStringLiteral("table"));
        table.setColumns({{.title = QStringLiteral("Account"), .stretch = true},
                          {.title = QStringLiteral("Debit"), .number = true}});
        table.setRows({{.cells = {QStringLiteral("Cash"), QStringLiteral("₹10.00")}, .opens = 7},
                       {.cells = {QStringLiteral("Total"), QStringLiteral("₹10.00")}}});
        table.setLinkColumn(0);
        table.resize(500, 300);
        table.show();
        testsupport::settleEvents();
        // The count runs on through the whole test: 0, 1, 2 and still 2.
        QSignalSpy opened(&table, &PaintedTable::rowOpened);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.cellRect(0, 1).center());
        QCOMPARE(opened.count(), 0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.cellRect(0, 0).center());
        QCOMPARE(opened.count(), 1);
        // The signal carries the row's index, 0 here, and not the 7 the row opens.
        QCOMPARE(opened.last().at(0).toInt(), 0);
        // Enter acts on the row the last click picked, still row 0.
        QTest::keyClick(&table, Qt::Key_Return);
        QCOMPARE(opened.count(), 2);
        // This is the link column, but the row has no opens value, so neither the click nor Enter
        // adds to the count.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.cellRect(1, 0).center());
        QTest::keyClick(&table, Qt::Key_Return);
        QCOMPARE(opened.count(), 2);
    }
};

VARNELO_QTEST(PaintedTableTest)
#include "painted_table_test.moc"
