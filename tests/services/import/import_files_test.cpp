// Reading a chosen file for an import: the file's bytes go to the import's list of readers; a file that cannot
// be opened, or a bill too large to read, is said in words.
#include "services/import/import_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace import_files_test {

TEST(ImportFiles, ReadsTheChosenFileAndWordsOneThatCannotBeOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PickedFile statement{dir.filePath("bank.csv"), "bank.csv"};
    QFile out(statement.path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Date,Narration,Amount\n01/04/2024,Rent,-500\n");
    out.close();
    const StatementRead read = readStatementFile(statement);
    EXPECT_EQ(read.error, std::nullopt);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.parsed->rows.size(), 1);

    const PickedFile missing{dir.filePath("gone.xlsx"), "gone.xlsx"};
    const std::optional<QString> statementError = readStatementFile(missing).error;
    ASSERT_TRUE(statementError);
    EXPECT_TRUE(statementError->startsWith("That file could not be opened: ")) << statementError->toStdString();
    const std::optional<QString> gstError = readGstReturnFile(missing).error;
    ASSERT_TRUE(gstError);
    EXPECT_TRUE(gstError->startsWith("Unexpected error reading that file: ")) << gstError->toStdString();
    const BillRead bill = readBillFile(missing);
    EXPECT_TRUE(bill.bill.isEmpty());
    ASSERT_TRUE(bill.notice);
    EXPECT_TRUE(bill.notice->endsWith("). It will still be attached.")) << bill.notice->toStdString();

    // A name the GST import refuses is refused before the file is read; any other name needs the file.
    EXPECT_TRUE(refuseGstReturnByName(PickedFile{dir.filePath("none.csv"), "none.csv"}));
    EXPECT_FALSE(refuseGstReturnByName(missing));
}

TEST(ImportFiles, AStoredLayoutIsReadOrLeftOut)
{
    BankColumnMap layout;
    layout.headerRow = 2;
    layout.date = 0;
    layout.amount = 3;
    const auto stored = [](const QString &columnMap) {
        BankImport earlier;
        earlier.columnMap = columnMap;
        return storedLayout(earlier);
    };
    EXPECT_EQ(stored(layout.toJsonText()), layout);
    for (const char *unreadable : {"", "{not json", "[1, 2]", "{\"date\": \"0\"}"})
        EXPECT_EQ(stored(unreadable), std::nullopt) << unreadable;
}

} // namespace import_files_test
