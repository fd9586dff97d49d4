/*
 * Builds the program's long-lived objects on the stack of main, hands them to the one window and
 * runs the event loop until the program quits.
 */
#include "app/app_style.h"
#include "app/app_threads.h"
#include "app/app_window.h"
#include "core/import/import_cancel.h"
#include "core/platform/clock.h"
#include "core/platform/documents_folder.h"
#include "core/platform/printer_link.h"
#include "core/platform/process_launcher.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before any settings path is asked for: Qt builds AppConfigLocation, where window.ini
    // goes, from this name.
    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new AppStyle);
    keepAThreadForPainting();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Locals are destroyed in reverse order, so the window goes before the companies, launcher and
    // printer link it was given.
    SystemClock clock;
    QtProcessLauncher launcher;
    CompanyManager companies(documentsFolder(), clock);
    const std::unique_ptr<PrinterLink> printerLink = makeSystemPrinterLink();
    AppWindow window(companies, launcher, printerLink.get());
    window.keepGeometryIn(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                              .filePath(QStringLiteral("window.ini")));
    window.start(QApplication::arguments());
    window.show();
    // A file still being read when the window closes is abandoned, so that the program ends at once.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { abandonEveryRead(); });
    return app.exec();
}
