/*
 * Pins down the sentences a user sees when an action fails. errorText takes the action and the
 * failure, as an exception_ptr or as a caught std::exception, and gives the action's prefix
 * followed by a sentence chosen by error type and code, or the failure's own text where that is
 * fit to show. fieldMessages turns broken field rules into one message each, and isStillReferenced
 * tells a foreign key refusal from other failures. The tests compare exact text, so a change of
 * wording in the product has to be made here as well.
 */
#include "features/common/error_text.h"

#include "data/database/store/storage_errors.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/sql/sql_value.h"
#include "data/sql/table.h"
#include "support/qt_test_registry.h"

#include <QException>
#include <QTest>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The fallback for failures whose own text must not be shown. The expected strings put the
// action's prefix in front of it.
const QString kUnexpected = QStringLiteral("Something unexpected went wrong.");

} // namespace

class ErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Whatever an exception carries, the screen gets the action's prefix and a sentence; record,
    // change-set, SQL and hash texts never pass.
    void everyFailureBecomesASafeSentence()
    {
        // Opens like an ordinary sentence, so looking at the first word would not be enough to
        // reject it. It is used twice below: as the text of a plain error, where the fallback must
        // replace it, and as the text of an InvalidDataError, where the broken field rule supplies
        // the sentence instead.
        const std::string changes =
            "Sorry, UsersChanges(id: Value.absent(), username: Value(ravi), displayName: Value(xxxx), "
            "passwordHash: Value(pbkdf2_sha256$120000$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA==)) cannot be used";
        const struct
        {
            // Names the case in the failure output and plays no part in the comparison.
            const char *what;
            std::exception_ptr error;
            // The whole line with its prefix, as all these cases use the save action.
            QString expected;
        } cases[] = {
            {"plain sentence", std::make_exception_ptr(std::runtime_error("Could not create the folder /tmp/x")),
             "Could not save: Could not create the folder /tmp/x"},
            {"busy sentence from the database layer",
             std::make_exception_ptr(
                 std::runtime_error("Another window is updating this company's books. Try again in a moment.")),
             "Could not save: Another window is updating this company's books. Try again in a moment."},
            {"record text", std::make_exception_ptr(std::runtime_error(changes)), "Could not save: " + kUnexpected},
            {"hash alone", std::make_exception_ptr(std::runtime_error("bad pbkdf2_sha256$1$abcdefghijklmnopqrstu")),
             "Could not save: " + kUnexpected},
            {"SQL text", std::make_exception_ptr(std::runtime_error("near x: syntax error in SELECT id FROM users")),
             "Could not save: " + kUnexpected},
            {"SQL update", std::make_exception_ptr(std::runtime_error("failed: UPDATE \"users\" SET role = ?")),
             "Could not save: " + kUnexpected},
            {"empty text", std::make_exception_ptr(std::runtime_error("")), "Could not save: " + kUnexpected},
            {"not a std::exception", std::make_exception_ptr(42), "Could not save: " + kUnexpected},
            {"second line dropped", std::make_exception_ptr(std::runtime_error("Disk gone\ninternal detail")),
             "Could not save: Disk gone"},
            {"busy database",
             std::make_exception_ptr(sql::SqlError(SQLITE_BUSY, "database is locked", "INSERT INTO users VALUES (?)")),
             "Could not save: Another window is updating this company's books. Try again in a moment."},
            {"full disk", std::make_exception_ptr(sql::SqlError(SQLITE_FULL, "disk full", "INSERT INTO t VALUES (1)")),
             "Could not save: The disk is full."},
            {"foreign key",
             std::make_exception_ptr(
                 sql::SqlError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed", "DELETE FROM users")),
             "Could not save: Other records still refer to this one."},
            {"unique",
             std::make_exception_ptr(sql::SqlError(SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: users.username",
                                                   "INSERT INTO users")),
             "Could not save: A record with the same details already exists."},
            {"field rule",
             std::make_exception_ptr(sql::InvalidDataError(
                 changes,
                 {{"displayName", "Must at most be 60 characters long.", sql::ValidationFailure::Rule::tooLong, 60}})),
             "Could not save: Display name: 60 characters at most"},
            {"wrapped by a pool task",
             std::make_exception_ptr(
                 QUnhandledException(std::make_exception_ptr(sql::SqlError(SQLITE_CORRUPT, "malformed", "SELECT 1")))),
             "Could not save: The company file is damaged."},
        };
        // One test function runs the whole table, so QVERIFY2 is given the case's name and the
        // text that came out; without them a failure would not tell which row broke. The first
        // failing row ends the test.
        for (const auto &c : cases)
            QVERIFY2(errorText(FailedAction::save, c.error) == c.expected,
                     qPrintable(QString::fromUtf8(c.what) + ": " + errorText(FailedAction::save, c.error)));
    }

    // Each storage failure with a sentence of its own reaches the screen as that sentence, whether the screen
    // gets it from a future, catches it itself, or gets it wrapped by a pool task; never its SQL or code.
    void eachStorageFailureSaysItsOwnSentence()
    {
        // As a statement throws it.
        const auto thrown = [](int code, const char *message) {
            // Throwing and catching keeps the full type of whatever throwSqlError throws. Building
            // the pointer with make_exception_ptr would fix the type to the one named here, which
            // is what the "untyped" rows do on purpose.
            std::exception_ptr error;
            try {
                sql::throwSqlError(code, message, "INSERT INTO \"app_settings\" (key, value) VALUES (?, ?)");
            } catch (...) {
                // Holds on to the exception after the catch block ends, so it can be put in the
                // table and rethrown later.
                error = std::current_exception();
            }
            return error;
        };
        const struct
        {
            const char *what;
            std::exception_ptr error;
            // The sentence without its prefix, which the loop adds, so one value serves all three
            // ways of handing the error over.
            QString sentence;
        } cases[] = {
            {"total past 64 bits", thrown(SQLITE_ERROR, "integer overflow"),
             "The amounts are too large for the books' totals."},
            {"total refused by the kept totals", thrown(SQLITE_CONSTRAINT_TRIGGER, sql::TotalTooLarge::kMessage),
             "The amounts are too large for the books' totals."},
            // The same refusals carried as a plain storage error, by the statement's own rule: never "The books'
            // rules refused this change.".
            {"kept total refused, untyped",
             std::make_exception_ptr(sql::SqlError(SQLITE_CONSTRAINT_TRIGGER, sql::TotalTooLarge::kMessage,
                                                   "INSERT INTO \"journal_lines\" (debit) VALUES (?)")),
             "The amounts are too large for the books' totals."},
            {"sum past 64 bits, untyped", std::make_exception_ptr(sql::SqlError(SQLITE_ERROR, "integer overflow")),
             "The amounts are too large for the books' totals."},
            {"write refused", std::make_exception_ptr(sql::WriteRefused(kKeptTablesMissing)),
             QString::fromUtf8(kKeptTablesMissing)},
            {"busy", thrown(SQLITE_BUSY_SNAPSHOT, "database is locked"),
             "Another window is updating this company's books. Try again in a moment."},
            {"disk full", thrown(SQLITE_FULL, "database or disk is full"), "The disk is full."},
            {"read-only", thrown(SQLITE_READONLY_DBMOVED, "attempt to write a readonly database"),
             "The company file cannot be written to."},
            {"damaged", thrown(SQLITE_CORRUPT, "database disk image is malformed"), "The company file is damaged."},
            // The books are open while a save runs: what cannot be opened is the journal beside the file, in a
            // folder that can no longer be written to.
            {"folder read-only", thrown(SQLITE_CANTOPEN, "unable to open database file"),
             "The company's folder can no longer be written to."},
            {"folder read-only, told", thrown(SQLITE_READONLY_DIRECTORY, "attempt to write a readonly database"),
             "The company's folder can no longer be written to."},
            {"not a database", thrown(SQLITE_NOTADB, "file is not a database"), "The company file is damaged."},
        };
        for (const auto &c : cases) {
            // For the full disk row this gives "Could not save: The disk is full.", and the three
            // checks below must all arrive at it.
            const QString expected = "Could not save: " + c.sentence;
            QVERIFY2(errorText(FailedAction::save, c.error) == expected,
                     qPrintable(QString::fromUtf8(c.what) + ": " + errorText(FailedAction::save, c.error)));
            // QUnhandledException carries the original as an inner exception_ptr. errorText has to
            // look inside, since the wrapper's own type and text say nothing about storage.
            const auto wrapped = std::make_exception_ptr(QUnhandledException(c.error));
            QVERIFY2(errorText(FailedAction::save, wrapped) == expected, c.what);
            try {
                // Rethrowing gives a real caught reference, as a screen with its own try block
                // would have. Catching by const reference avoids slicing, so errorText can still
                // find the storage type behind std::exception.
                std::rethrow_exception(c.error);
            } catch (const std::exception &caught) {
                QVERIFY2(errorText(FailedAction::save, caught) == expected,
                         qPrintable(QString::fromUtf8(c.what) + ": " + errorText(FailedAction::save, caught)));
            }
        }
        // Opening, the file itself is what could not be opened.
        QCOMPARE(errorText(FailedAction::openCompany, thrown(SQLITE_CANTOPEN, "unable to open database file"), "Asha"),
                 QString("Could not open \"Asha\": The company file could not be opened."));
    }

    void thePrefixNamesTheAction()
    {
        // The text is plain enough to pass unchanged, so the lines below differ in their prefix
        // alone. The name handed over with openCompany goes into that prefix in quotes, and its
        // ampersand is not escaped.
        const auto error = std::make_exception_ptr(std::runtime_error("No space left"));
        QCOMPARE(errorText(FailedAction::remove, error), QString("Could not delete: No space left"));
        QCOMPARE(errorText(FailedAction::signIn, error), QString("Could not sign in: No space left"));
        QCOMPARE(errorText(FailedAction::openCompany, error, "Gupta & Sons"),
                 QString("Could not open \"Gupta & Sons\": No space left"));
        // A caught exception goes through the same filter as an exception_ptr: this looks like
        // record text, so the fallback takes its place.
        const std::runtime_error caught("UsersChanges(id: Value(1))");
        QCOMPARE(errorText(FailedAction::renameCompany, caught), "Could not rename the company: " + kUnexpected);
        const sql::SqlError busy(SQLITE_BUSY, "database is locked", "BEGIN IMMEDIATE");
        // The cast makes the static type std::exception, so the busy sentence must come from the
        // object's real type and code. Its own text, "database is locked", must not appear.
        QCOMPARE(errorText(FailedAction::save, static_cast<const std::exception &>(busy)),
                 QString("Could not save: Another window is updating this company's books. Try again in a moment."));
    }

    // Field rules become one message per field, in the form's own captions.
    void fieldRulesBecomeFieldMessages()
    {
        using Rule = sql::ValidationFailure::Rule;
        // Each entry is a field, the rule's own message, the rule and its limit. The message is
        // "x" throughout and appears in no expected text, which shows that the wording is built
        // from rule and limit. A tooShort rule with limit 3 reads "3 characters at least", but
        // with limit 1 it reads "required", the same as required and notNull.
        const auto error = std::make_exception_ptr(
            sql::InvalidDataError("UsersChanges(…)", {{"displayName", "x", Rule::tooLong, 60},
                                                        {"username", "x", Rule::tooShort, 3},
                                                        {"role", "x", Rule::required, 0},
                                                        {"passwordHash", "x", Rule::tooShort, 1},
                                                        {"lastLoginAt", "x", Rule::notNull, 0}}));
        // Captions are given for two of the five fields. The others get one made from the field
        // name by splitting it at the capitals: passwordHash becomes "Password hash" and
        // lastLoginAt becomes "Last login at".
        const auto messages = fieldMessages(error, {{"displayName", "Name"}, {"username", "User ID"}});
        // Must come before the loop: a failed QCOMPARE leaves the test, so the loop cannot index
        // past the five expected strings.
        QCOMPARE(messages.size(), 5);
        // In the order of the failures above, which the messages have to keep.
        const QStringList expected{"Name: 60 characters at most", "User ID: 3 characters at least", "Role: required",
                                   "Password hash: required", "Last login at: required"};
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(messages[i].text, expected[i]);
        // The message keeps the raw field name beside the captioned text, so a form can match it
        // to its input.
        QCOMPARE(messages[0].field, QString("displayName"));
        // A failure without field rules gives an empty list rather than a general message.
        QVERIFY(fieldMessages(std::make_exception_ptr(std::runtime_error("x"))).isEmpty());
        QVERIFY(isStillReferenced(std::make_exception_ptr(
            sql::SqlError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed", "DELETE FROM users"))));
        // The words alone do not count: a plain error that mentions a foreign key is not a storage
        // refusal.
        QVERIFY(!isStillReferenced(std::make_exception_ptr(std::runtime_error("FOREIGN KEY"))));
    }
};
VARNELO_QTEST(ErrorTextTest)
#include "error_text_test.moc"
