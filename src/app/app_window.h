#pragma once

#include "core/company/company_info.h"
#include "core/theme/app_theme.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CompanyManager;
class CompanyScope;
class MessageBar;
class PrinterLink;
class ProcessLauncher;
class QVBoxLayout;

// The one window of the process. It starts either on the company picker ("Varnelo — Multi Company") or on
// a launched company ("Varnelo — <name>") and moves between them; each launch gets a fresh CompanyScope and
// a switch destroys the previous one with every screen in it. A failure shows its text with a way back.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    // `printerLink` is the computer's receipt-printer link; none gives every company a link that is off.
    AppWindow(CompanyManager &manager, ProcessLauncher &launcher, PrinterLink *printerLink = nullptr,
              QWidget *parent = nullptr);
    ~AppWindow() override;

    // Reads the command line, then opens the chosen company or shows the picker.
    void start(const QStringList &arguments);
    void launchCompany(const CompanyInfo &company);
    void switchCompany(const std::optional<CompanyInfo> &next);

    CompanyScope *scope() const { return m_scope.get(); }
    QWidget *root() const { return m_root; }
    MessageBar *messageBar() const { return m_messageBar; }

    // Restores the window's size and position from `settingsFile` (an INI file in the program's
    // configuration folder, never a company file) and writes them back there when the window closes.
    void keepGeometryIn(const QString &settingsFile);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPicker(const QList<CompanyInfo> &companies);
    void backToCompanies();
    void showHome();
    void showError(const QString &text);
    // The company's file is missing or empty: say so and offer its backups instead of making a new file.
    void showMissingFile(const CompanyInfo &company, bool empty);
    void restoreMissingFile(const CompanyInfo &company, const QString &backup);
    void setRoot(QWidget *root);
    void closeCompany();
    void applyCompanyTheme(bool animate);
    void applyTheme(Brightness brightness, const QColor &accent, bool animate);

    CompanyManager &m_manager;
    ProcessLauncher &m_launcher;
    PrinterLink *m_printerLink;
    std::unique_ptr<CompanyScope> m_scope;
    QVBoxLayout *m_layout;
    QWidget *m_root = nullptr;
    MessageBar *m_messageBar;
    QString m_themeKey;
    QString m_geometryFile;
};
