// A sales return copied in the window from a sale with an invoice discount: the return shows the sale's discount
// in proportion as its own and the sale's figures for the goods returned, and saves them.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/search_sheet.h"
#include "features/vouchers/voucher_form_screen.h"
#include "services/vouchers/voucher_form_model_worker.h"
#include "core/theme/app_theme.h"
#include "support/company_window.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/settle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {

// A company with six items and a customer, in a window of 1366 × 768.
struct ReturnWindow : testsupport::CompanyWindow
{
    // The company's own state code and the customer's are both 27, so the tax on the sale and on
    // its return is split into CGST and SGST halves. The settings are awaited first because
    // discountedSale hands them to the save.
    ReturnWindow() : CompanyWindow({.storedUser = true, .size = QSize(1366, 768)})
    {
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        db().runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            saveSetting(ex, db(), "state_code", "27");
            const std::vector<std::tuple<const char *, double, double>> goods{
                {"Steel tumbler", 400, 18}, {"Pressure cooker 3 L", 500, 12}, {"Tea strainer", 75, 18},
                {"Mixer grinder", 2400, 18}, {"Cotton towel", 350, 5},       {"Lunch box", 196.81, 12}};
            for (const auto &[name, price, gst] : goods)
                items.push_back(testsupport::insertItem(ex, db(), name, price, gst));
            customerId = testsupport::insertParty(ex, db(), "Asha Traders", "customer", "27");
        });
    }
    // This body runs before the CompanyWindow base is torn down, so the pages are closed while the
    // navigator still exists.
    ~ReturnWindow() { navigator->closeAll(); }

    // The six items sold with ₹200 off the bill: ₹5,915.43 before it.
    int64_t discountedSale()
    {
        // Matched to the goods by position, so both lists must keep the same length: 2 × 400 + 1 ×
        // 500 + 3 × 75 + 1 × 2,400 + 4 × 350 + 3 × 196.81 = 5,915.43.
        const std::vector<double> quantities{2, 1, 3, 1, 4, 3};
        return db().runSync([&](sql::Executor &ex) {
            VoucherForm f(QStringLiteral("sale"), clock.now());
            f.party = invoiceform::partyById(ex, db(), customerId);
            for (size_t i = 0; i < items.size(); ++i) {
                f.addPickedItem(*invoiceform::itemById(ex, db(), items[i]));
                // The quantity goes on the line just added, so this has to follow addPickedItem;
                // rate and GST stay as picked.
                f.lines.back().qty = quantities[i];
            }
            f.discountValue = 200;
            return *saveNewInvoice(ex, db(), f, scope->settings(), std::nullopt).voucherId;
        });
    }
    VoucherFormScreen *open()
    {
        // The close callback is made before the screen it has to close exists, so it reads the
        // pointer from a shared holder that is filled right after construction.
        auto page = std::make_shared<QWidget *>(nullptr);
        auto *screen = new VoucherFormScreen(*scope, *navigator, "sales_return", std::nullopt, std::nullopt,
                                             [this, page] { navigator->close(*page); });
        *page = screen;
        form = screen;
        navigator->push(screen);
        return screen;
    }
    template <class W = QWidget> W *find(const QString &name) const { return form->findChild<W *>(name); }
    // Searches the application's top-level widgets because a sheet is a window of its own; hidden
    // ones are passed over, and null means none is open yet, so callers can poll it.
    static QWidget *topLevel(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }
    static SearchSheet *sheet()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<SearchSheet *>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    // Dereferences the label it finds, so the form must already show that total. The label's words
    // are part of the object name, as in "total_Taxable value".
    QString total(const char *label) const { return find<QLabel>(QStringLiteral("total_") + label)->text(); }

    VoucherFormScreen *form = nullptr;
    std::vector<int64_t> items;
    int64_t customerId = 0;
};

} // namespace

class ReturnCopyScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void aReturnCopiedFromADiscountedSaleShowsAndSavesWhatTheSaleCharged()
    {
        ReturnWindow w;
        w.discountedSale();
        VoucherFormScreen *form = w.open();
        QTRY_VERIFY(w.find<QPushButton>("sourceButton") && w.find<QPushButton>("sourceButton")->isVisible());
        QTest::mouseClick(w.find<QPushButton>("sourceButton"), Qt::LeftButton);
        QTRY_VERIFY(ReturnWindow::sheet());
        auto *list = ReturnWindow::sheet()->findChild<QListView *>("searchList");
        // An item view takes its mouse events on the viewport, so the click is aimed at the middle
        // of row 0 there. The seeded sale is the only one to choose.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(ReturnWindow::topLevel("lineChecklistSheet"));
        QWidget *checklist = ReturnWindow::topLevel("lineChecklistSheet");
        // The boxes start ticked and count from 0, so clicking these three leaves the tumbler, the
        // cooker and the strainer: 800 + 500 + 225 = 1,525.
        for (int i : {3, 4, 5})
            checklist->findChild<QCheckBox *>(QString("checklistBox_%1").arg(i))->click();
        QTest::mouseClick(checklist->findChild<QPushButton *>("checklistAddButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));

        // The sale's ₹200 in proportion to the three lines' ₹1,525.00, and the sale's figures for them.
        QTRY_COMPARE(w.total("Subtotal"), QString::fromUtf8("₹1,525.00"));
        // 200 × 1,525 ÷ 5,915.43 = 51.56, which leaves 1,473.44 taxable.
        QCOMPARE(w.total("Discount"), QString::fromUtf8("\u2212 ₹51.56"));
        QCOMPARE(w.total("Taxable value"), QString::fromUtf8("₹1,473.44"));
        // By line the discount is 27.05, 16.90 and 7.61, leaving 772.95, 483.10 and 217.39. Half
        // the GST on these, at 9, 6 and 9 %, rounds to 69.57, 28.99 and 19.57, together 118.13.
        // Rounding only the sum would give 118.12.
        QCOMPARE(w.total("CGST"), QString::fromUtf8("₹118.13"));
        QCOMPARE(w.total("SGST"), QString::fromUtf8("₹118.13"));
        // 1,473.44 + 236.26 = 1,709.70, rounded to the rupee.
        QCOMPARE(w.total("Total"), QString::fromUtf8("₹1,710.00"));
        QCOMPARE(w.find<QPushButton>("discountButton")->text(), QString("Edit invoice discount"));
        QCOMPARE(w.find<QPushButton>("saveButton")->text(), QString::fromUtf8("Save Sales Return — ₹1,710.00"));

        // Pictures of the lines and the totals with the discount's button under them (VARNELO_SCREENSHOT_DIR).
        testsupport::settle(w.db());
        if (!testsupport::screenshotDir().isEmpty()) {
            testsupport::ScreenshotLooks looks;
            for (const Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
                looks.use(brightness);
                for (const int width : {1366, 800}) {
                    w.window.resize(width, 768);
                    testsupport::settleEvents();
                    // The button is scrolled into view only after the resize has been laid out,
                    // and the events are settled again so that the picture shows the scrolled
                    // page.
                    w.find<QScrollArea>("formScroll")->ensureWidgetVisible(w.find<QWidget>("discountButton"));
                    testsupport::settleEvents();
                    QVERIFY(testsupport::saveScreenshot(&w.window, QString("sales_return_discounted_%1_%2.png")
                                                                       .arg(testsupport::ScreenshotLooks::name(brightness))
                                                                       .arg(width)));
                }
            }
        }

        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        const auto stored = w.db().runSync([&](sql::Executor &ex) {
            return w.db().vouchers().select(ex, "WHERE type = 'sales_return'");
        });
        QCOMPARE(stored.size(), size_t(1));
        // The stored subtotal is the taxable value after the discount, unlike the "Subtotal" on
        // the screen, which is the 1,525.00 before it.
        QCOMPARE(stored[0].subtotal, 1473.44);
        QCOMPARE(stored[0].taxAmount, 236.26);
        QCOMPARE(stored[0].total, 1710.0);
        // The return keeps its share as a fixed amount of 51.56, in the same form as the sale's
        // 200.
        QCOMPARE(stored[0].discountType, std::optional<QString>("amount"));
        QCOMPARE(stored[0].discountValue, 51.56);
    }
};

VARNELO_QTEST(ReturnCopyScreenTest)
#include "return_copy_screen_test.moc"
