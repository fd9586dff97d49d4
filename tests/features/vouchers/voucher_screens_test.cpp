/*
 * Runs the voucher screens against a temporary company database and checks what they show, which
 * pages they open and what they write. All tests but the one on the reason dialog build a Fixture,
 * which joins the database, the signed-in user, a page stack that records routes, and scripted
 * answers in place of the two modal dialogs. A menu reads its voucher in the background, so its
 * results arrive after the constructor or the choice has returned. The tests therefore poll with
 * the QTRY_ macros for something that should happen, and call drainWorker before asserting that
 * something did not.
 */
#include "core/export/daybook_display_options.h"
#include "core/platform/share_sheet.h"
#include "data/database/auth/user_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/users_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/company_context.h"
#include "features/common/message_bar.h"
#include "features/vouchers/attachments_sheet.h"
#include "features/vouchers/daybook_display_settings_sheet.h"
#include "features/vouchers/edit_history_screen.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "features/vouchers/voucher_dialogs.h"
#include "services/auth/current_user.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Stands in for the platform's share sheet and keeps the paths it was given. Only shareFiles
// records anything; the other two overrides return a default Result.
struct RecordingShare : ShareSheet
{
    // Grows over the whole test, so an unchanged size shows that a later call never reached the
    // share sheet.
    QStringList shared;
    // The answer shareFiles gives. The paths are recorded first, so a refused share still appears
    // in the list.
    bool ok = true;
    bool shareFiles(const QStringList &paths, const QString &) override
    {
        shared += paths;
        return ok;
    }
    Result shareFile(const QByteArray &, const QString &) override { return {}; }
    Result shareText(const QString &) override { return {}; }
};

// A company file with a signed-in user, a window with its message bar, and answers for the two dialogs.
struct Fixture
{
    // Declared first because the context is built from its database. Members are destroyed in
    // reverse order, so the window and the menus it owns go before the context and the database
    // they use.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db()};
    testsupport::FakeClock &clock = context.fakeClock;
    auth::CurrentUser &user = context.user;
    testsupport::RecordingPageStack pages;
    QWidget window;
    // Owned by the window. No menu is handed this bar; menu and bar share only the window as their
    // parent.
    MessageBar *bar = new MessageBar(&window);
    bool confirmAnswer = true;
    // An empty optional stands for a reason dialog that was dismissed; a value is the reason
    // typed.
    std::optional<QString> reasonAnswer = QStringLiteral("Wrong party");
    std::vector<ConfirmPrompt> confirmations;
    std::function<void()> whileAsking; // what happens while the confirmation waits for its answer
    // Counts the calls of the callback given to the menus. All menus of one fixture share it.
    int changed = 0;

    Fixture()
    {
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        window.resize(600, 400);
        // Qt reports a child widget as visible only when its ancestors are shown too, so without
        // this the waits on a menu's isVisible() would time out.
        window.show();
    }
    // Signs in a stored user named Meera (audit rows name users by id).
    int64_t signIn(const char *role)
    {
        // The third value takes the place of a password hash. It need not be valid, because the
        // user is set directly below and no password is checked.
        UsersChanges row = UsersChanges::insert("meera", "Meera", "x");
        row.role = QString::fromLatin1(role);
        row.active = true;
        const int64_t id = temp.sync([&](sql::Executor &ex) { return insertUser(ex, temp.db(), row); });
        // Reads the row back so that the signed-in user carries the id the database gave it, which
        // the audit check compares with.
        user.set(*temp.sync([&](sql::Executor &ex) { return userById(ex, temp.db(), id); }));
        return id;
    }
    int64_t voucher(const char *type, int64_t number, const char *status = "active")
    {
        return temp.sync([&](sql::Executor &ex) {
            VouchersChanges c = VouchersChanges::insert(type, number, clock.now(), 100);
            c.status = QString::fromLatin1(status);
            // The document number follows from the number: 45 is stored as "INV-45", the text the
            // confirmation titles are compared with.
            c.docNo = std::optional<QString>("INV-" + QString::number(number));
            return temp.db().vouchers().insert(ex, c);
        });
    }
    // Builds a menu whose dialogs answer from this fixture's fields, read at the moment of asking,
    // so a test can change an answer between two choices on the same menu. The window owns the
    // menu. The returned menu has not read its voucher yet, so wait for it to become visible
    // before choosing an entry.
    VoucherActionsMenu *menu(int64_t id)
    {
        VoucherDialogs dialogs;
        dialogs.confirm = [this](QWidget *, const ConfirmPrompt &p) {
            // Recorded before the answer is given, so a declined question counts as well. The hook
            // after it runs while the menu's choose() is still waiting.
            confirmations.push_back(p);
            if (whileAsking)
                whileAsking();
            return confirmAnswer;
        };
        dialogs.reason = [this](QWidget *, const ReasonPrompt &) { return reasonAnswer; };
        auto *m = new VoucherActionsMenu(
            {context, pages, dialogs}, id, [this] { ++changed; }, &window);
        return m;
    }
    QString status(int64_t id)
    {
        // The voucher must exist, since the result is dereferenced unchecked.
        return temp.sync([&](sql::Executor &ex) { return voucherById(ex, temp.db(), id)->status; });
    }
    int64_t auditRows(int64_t id)
    {
        return temp.sync([&](sql::Executor &ex) { return int64_t(auditLogsFor(ex, temp.db(), id).size()); });
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. Fixtures are local to the slots, so no
// rows, answers or counters carry over from one to the next.
class VoucherScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void menuEntriesFollowStatusAndType()
    {
        Fixture f;
        struct Case { const char *type; const char *status; QStringList entries; };
        // Status outranks type: a cancelled sale keeps only its history, while an active
        // production can be cancelled but not edited.
        const Case cases[] = {
            {"sale", "active", {"edit", "cancel", "history"}},
            {"payment_in", "active", {"edit", "cancel", "history"}},
            {"income", "active", {"edit", "cancel", "history"}},
            {"production", "active", {"cancel", "history"}},
            {"sale", "cancelled", {"history"}},
        };
        int n = 0;
        for (const Case &c : cases) {
            // The counter gives each voucher its own number, 1 to 5.
            VoucherActionsMenu *m = f.menu(f.voucher(c.type, ++n, c.status));
            QTRY_VERIFY(m->isVisible());
            QCOMPARE(m->entries(), c.entries);
        }
        VoucherActionsMenu *missing = f.menu(9999);
        // The expected state, hidden and without entries, is also the state before the read, so
        // polling would pass at once. Draining the worker first makes the checks below look at the
        // outcome of the read.
        testsupport::drainWorker(f.temp.db());
        QVERIFY(!missing->isVisible());
        QVERIFY(missing->entries().isEmpty());
    }

    void editOpensTheTypesFormAndReportsWhenItCloses()
    {
        Fixture f;
        f.signIn("owner");
        const int64_t id = f.voucher("payment_out", 3);
        VoucherActionsMenu *m = f.menu(id);
        QTRY_VERIFY(m->isVisible());
        m->choose("edit");
        QCOMPARE(f.pages.opened.size(), size_t(1));
        // The route's type is checked as well, because payments in and out could share one form
        // and differ only in this field.
        const auto *form = std::get_if<route::PaymentForm>(&f.pages.opened[0]);
        QVERIFY(form);
        QCOMPARE(form->type, QString("payment_out"));
        QCOMPARE(f.changed, 0);
        // Deleting the pushed page stands for the user closing the form. The callback count goes
        // from 0 to 1 only here, so opening the form does not report a change.
        delete f.pages.pushed.back().data();
        QCOMPARE(f.changed, 1);

        m->choose("history");
        const auto *history = std::get_if<route::EditHistory>(&f.pages.opened.back());
        QVERIFY(history);
        QCOMPARE(history->voucherId, id);
    }

    void aCashierGetsTheOwnerOnlyTexts()
    {
        Fixture f;
        f.signIn("cashier");
        const int64_t id = f.voucher("sale", 45);
        VoucherActionsMenu *m = f.menu(id);
        QTRY_VERIFY(m->isVisible());
        // The list is the same as for any active sale. The role is checked when an entry is
        // chosen, and the refusal goes to the message bar.
        QCOMPARE(m->entries(), QStringList({"edit", "cancel", "history"}));
        m->choose("edit");
        QCOMPARE(f.bar->text(), QString("Only the owner can edit a saved transaction"));
        m->choose("cancel");
        QCOMPARE(f.bar->text(), QString("Only the owner can cancel a transaction"));
        QVERIFY(f.pages.opened.empty());
        // No question was asked, so the refusal comes before the confirmation and not after it.
        QVERIFY(f.confirmations.empty());
        QCOMPARE(f.status(id), QString("active"));
    }

    void cancellingConfirmsByNumberAsksAReasonAndWrites()
    {
        Fixture f;
        const int64_t userId = f.signIn("owner");
        // Saved before the menu exists, so that the title has a prefix to choose from and the
        // stored number can be seen to win.
        testsupport::awaitFuture(saveSettings(f.temp.db(), {{"invoice_prefix", "SGT/"}}));
        const int64_t id = f.voucher("sale", 45);
        VoucherActionsMenu *m = f.menu(id);
        QTRY_VERIFY(m->isVisible());
        // Lets any read still queued finish, so that the title checked below cannot be right
        // merely because a setting had not arrived.
        testsupport::drainWorker(f.temp.db());

        // The same menu is asked three times: confirmed without a reason, declined, then confirmed
        // with a reason. Only the third may write.
        f.reasonAnswer.reset(); // the reason dialog dismissed after the confirmation
        m->choose("cancel");
        QCOMPARE(f.confirmations.size(), size_t(1));
        // Named as the bill is printed: by its stored document number, which wins over the prefix.
        QCOMPARE(f.confirmations[0].title, QString("Cancel Sale INV-45?"));
        // A write, had one been queued, would be done after this, so the unchanged status is a
        // real result and not an early look.
        testsupport::drainWorker(f.temp.db());
        QCOMPARE(f.status(id), QString("active"));
        QCOMPARE(f.changed, 0);

        f.confirmAnswer = false;
        m->choose("cancel");
        testsupport::drainWorker(f.temp.db());
        QCOMPARE(f.status(id), QString("active"));

        f.confirmAnswer = true;
        f.reasonAnswer = QStringLiteral("Wrong party");
        m->choose("cancel");
        // The count runs from the start of the test, so reaching 1 also shows that the two
        // abandoned attempts never reported a change.
        QTRY_COMPARE(f.changed, 1);
        QCOMPARE(f.status(id), QString("cancelled"));
        // The menu reads its voucher again after the write, so its entries change a little later
        // than the callback fires.
        QTRY_COMPARE(m->entries(), QStringList({"history"}));
        const auto logs = f.temp.sync([&](sql::Executor &ex) { return auditLogsFor(ex, f.temp.db(), id); });
        QCOMPARE(logs.size(), size_t(1));
        QCOMPARE(logs[0].userId, std::optional<int64_t>(userId));
        QCOMPARE(logs[0].userName, QString("Meera"));
        QCOMPARE(logs[0].reason, QString("Wrong party"));

        VoucherActionsMenu *production = f.menu(f.voucher("production", 7));
        QTRY_VERIFY(production->isVisible());
        // With no reason given the choice ends after the question, so only the title matters here
        // and production stays active.
        f.reasonAnswer.reset();
        production->choose("cancel");
        QCOMPARE(f.confirmations.back().title, QString("Cancel Production INV-7?"));
    }

    // The menu's read can arrive while its question waits (the holding screen reloaded meanwhile): the answer
    // still cancels the voucher it asked about, and the menu then follows the write.
    void aReadArrivingWhileTheQuestionWaitsCancelsTheVoucherAsked()
    {
        Fixture f;
        f.signIn("owner");
        // A second voucher, so that cancelling the wrong one would leave the status checked below
        // at active.
        f.voucher("sale", 11);
        const int64_t id = f.voucher("sale", 12);
        VoucherActionsMenu *m = f.menu(id);
        QTRY_VERIFY(m->isVisible());
        // Runs inside the confirm callback: the reload is requested and its read completed before
        // choose() receives its answer.
        f.whileAsking = [&] {
            m->reload();
            testsupport::drainWorker(f.temp.db());
        };
        m->choose("cancel");
        QTRY_COMPARE(f.changed, 1);
        QCOMPARE(f.status(id), QString("cancelled"));
        // Exactly one audit row, so the reload in between did not make the cancellation run twice.
        QCOMPARE(f.auditRows(id), int64_t(1));
        QTRY_COMPARE(m->entries(), QStringList({"history"}));
    }

    // Spaces alone keep the button disabled and Return does not accept them, so the dialog ends
    // rejected with no value. "  Wrong party " enables the button, is accepted by Return and comes
    // back without its outer spaces.
    void reasonDialogRefusesABlankReasonAndTrims()
    {
        // Drives the real dialog once its modal loop runs; whatever happens, it is closed at the end.
        const auto answer = [](const QString &typed, bool *enabled) {
            QWidget parent;
            // Must be queued before promptReason, which blocks in its own event loop; the timer
            // fires inside that loop. The captured references stay valid because this lambda has
            // not returned by then.
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                auto *field = dialog->findChild<QPlainTextEdit *>("reasonField");
                auto *ok = dialog->findChild<QPushButton *>("confirmButton");
                QCOMPARE(dialog->findChild<QLabel *>("reasonLabel")->text(), QString("Reason"));
                QCOMPARE(field->placeholderText(), QString("e.g. Customer returned one item"));
                QCOMPARE(ok->text(), QString("Cancel transaction"));
                field->insertPlainText(typed);
                *enabled = ok->isEnabled();
                QTest::keyClick(field, Qt::Key_Return);
                // Still visible means that Return was not accepted. Rejecting ends the modal loop,
                // without which promptReason would not return.
                if (dialog->isVisible())
                    dialog->reject();
            });
            return promptReason(&parent, cancelReasonPrompt());
        };
        // Starts as the opposite of the first expected value, so a callback that never ran cannot
        // pass for a disabled button.
        bool enabled = true;
        QCOMPARE(answer("   ", &enabled), std::nullopt);
        QVERIFY(!enabled);
        QCOMPARE(answer("  Wrong party ", &enabled), std::optional<QString>("Wrong party"));
        QVERIFY(enabled);
    }

    void historyListsChangesNewestFirst()
    {
        Fixture f;
        const int64_t ravi = f.signIn("owner");
        const int64_t id = f.voucher("sale", 1);
        f.temp.sync([&](sql::Executor &ex) {
            // The empty braces leave out the user, which the screen shows as "Unknown".
            recordAudit(ex, f.temp.db(), "edit", {{"Notes", {{"old", ""}, {"new", "Paid by cheque"}}}}, "Typo", {}, id);
            // Gives the first audit row, id 1 in this new database, a fixed time, so its date can
            // be compared with "02 May 2025" and it sorts below the cancellation.
            f.temp.db().auditLogs().updateById(ex, [] { AuditLogsChanges c; c.createdAt = QDateTime(QDate(2025, 5, 2), QTime(9, 0)); return c; }(), 1);
            recordAudit(ex, f.temp.db(), "cancel", {{"status", {{"old", "active"}, {"new", "cancelled"}}}}, "Dup",
                        {ravi, "Ravi"}, id);
        });
        EditHistoryScreen screen(f.context, id, f.pages);
        screen.resize(800, 600);
        screen.show();
        // Waits for the second card; with it present, the first can be looked up without waiting.
        QTRY_VERIFY(screen.findChild<QWidget *>("historyCard_1"));
        const QWidget *first = screen.findChild<QWidget *>("historyCard_0");
        QCOMPARE(first->findChild<QLabel *>("historyAction")->text(), QString("Cancelled"));
        QCOMPARE(first->findChild<QLabel *>("historyUser")->text(), QString("Ravi"));
        QCOMPARE(first->findChild<QLabel *>("historyReason")->text(), QString("Reason: Dup"));
        const QWidget *second = screen.findChild<QWidget *>("historyCard_1");
        QCOMPARE(second->findChild<QLabel *>("historyAction")->text(), QString("Edited"));
        QCOMPARE(second->findChild<QLabel *>("historyDate")->text(), QString("02 May 2025"));
        QCOMPARE(second->findChild<QLabel *>("historyUser")->text(), QString("Unknown"));
        // An empty old value is written as "(blank)", so the line still reads as a change from
        // something to something.
        QCOMPARE(second->findChild<QLabel *>("historyChange_0")->text(), QString("Notes: (blank) → Paid by cheque"));
        QVERIFY(!screen.findChild<QLabel *>("historyEmpty")->isVisible());
        testsupport::saveScreenshots(&screen, QStringLiteral("edit_history"));

        // A voucher inserted directly has no audit rows, which is the case the empty label is for.
        EditHistoryScreen none(f.context, f.voucher("sale", 2), f.pages);
        none.show();
        QTRY_VERIFY(none.findChild<QLabel *>("historyEmpty")->isVisible());
    }

    void attachmentsOpenThroughTheShareSheetOrSayTheyAreMissing()
    {
        Fixture f;
        const int64_t id = f.voucher("purchase", 1);
        const AttachmentStore store(f.temp.path(), f.clock);
        RecordingShare share;
        AttachmentsSheet empty(f.temp.db(), store, share, id);
        empty.show();
        QTRY_VERIFY(empty.findChild<QLabel *>("attachmentsEmpty")->isVisible());

        // Written straight into the store's directory under the stored name that the first row
        // below refers to. The second row names a file that is never made, and the third a path
        // leading out of the directory.
        QFile file(QDir(store.directory()).filePath("1-bill.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
        file.close();
        f.temp.sync([&](sql::Executor &ex) {
            addAttachment(ex, f.temp.db(), AttachmentsChanges::insert(id, "Bill #1.pdf", "1-bill.pdf"));
            addAttachment(ex, f.temp.db(), AttachmentsChanges::insert(id, "gone.pdf", "2-gone.pdf"));
            addAttachment(ex, f.temp.db(), AttachmentsChanges::insert(id, "escape.pdf", "../varnelo.sqlite"));
        });
        QString asked;
        // The last argument replaces the question asked before removal: it keeps the name shown
        // and agrees.
        AttachmentsSheet sheet(f.temp.db(), store, share, id, nullptr, [&](QWidget *, const QString &name) {
            asked = name;
            return true;
        });
        sheet.show();
        QTRY_COMPARE(sheet.rowCount(), 3);
        QVERIFY(!sheet.findChild<QLabel *>("attachmentsEmpty")->isVisible());
        sheet.openRow(0);
        QCOMPARE(share.shared, QStringList({file.fileName()}));
        sheet.openRow(1);
        QCOMPARE(sheet.message(), QString("That file is not on this device. Attachments are not part of a database backup."));
        sheet.openRow(2);
        // Still one path, so neither the missing file nor the name leading out was passed to the
        // share sheet.
        QCOMPARE(share.shared.size(), 1);
        share.ok = false;
        sheet.openRow(0);
        QCOMPARE(sheet.message(), QString("Could not open that file"));

        sheet.removeRow(2); // a name leading out: the row goes, the company file stays
        QTRY_COMPARE(sheet.rowCount(), 2);
        QVERIFY(QFile::exists(f.temp.path()));
        sheet.removeRow(0);
        QCOMPARE(asked, QString("Bill #1.pdf"));
        // The row and its stored file go together, in contrast to the row above whose name led out
        // of the directory.
        QTRY_COMPARE(sheet.rowCount(), 1);
        QVERIFY(!QFile::exists(file.fileName()));
    }

    void daybookSwitchesSaveAtOnceAndFollowTheSettings()
    {
        Fixture f;
        // Stored as "true", which the sheet does not take as on: the switch stays off below until
        // the value is "1".
        f.temp.sync([&](sql::Executor &ex) { saveSetting(ex, f.temp.db(), "daybook_show_reference", "true"); });
        DaybookDisplaySettingsSheet sheet(f.temp.db());
        sheet.show();
        auto *narration = sheet.findChild<QCheckBox *>("switch_daybook_show_narration");
        auto *reference = sheet.findChild<QCheckBox *>("switch_daybook_show_reference");
        QVERIFY(narration && reference);
        // Off may also be how the switch looks before the settings are read, so the read has to
        // finish first.
        testsupport::drainWorker(f.temp.db());
        QVERIFY(!reference->isChecked());
        QCOMPARE(sheet.findChild<QLabel *>("subtitle_daybook_show_reference")->text(),
                 QString("e.g. \"Sale #104\", \"Receipt #12\""));
        QVERIFY(!sheet.findChild<QLabel *>("subtitle_daybook_show_gst_amount"));

        narration->setChecked(true);
        // Reads the database afresh on each call, so QTRY_COMPARE can poll until the switch's
        // write has landed.
        const auto setting = [&](const char *key) {
            return f.temp.sync([&](sql::Executor &ex) { return readSetting(ex, f.temp.db(), key); });
        };
        QTRY_COMPARE(setting("daybook_show_narration"), std::optional<QString>("1"));
        narration->setChecked(false);
        QTRY_COMPARE(setting("daybook_show_narration"), std::optional<QString>("0"));

        // Written past the open sheet, which has to notice the change and move its switch without
        // being reopened.
        f.temp.sync([&](sql::Executor &ex) { saveSetting(ex, f.temp.db(), "daybook_show_reference", "1"); });
        QTRY_VERIFY(reference->isChecked());
    }
};
VARNELO_QTEST(VoucherScreensTest)
#include "voucher_screens_test.moc"
