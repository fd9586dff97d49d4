#include "features/common/file_pickers.h"
#include "features/common/state_dropdown.h"
#include "support/qt_test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "features/common/dialogs.h"

class CommonWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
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
};
VARNELO_QTEST(CommonWidgetsTest)
#include "common_widgets_test.moc"
