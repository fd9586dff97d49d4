#include "app/app_window.h"

#include "app/app_gate.h"
#include "app/company_scope.h"
#include "core/company/command_line.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "features/common/cross_fade.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/company/company_select_screen.h"
#include "services/backup/backup_service.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString _pickerTitle = QStringLiteral("Varnelo — Multi Company");

constexpr int _themeFadeMs = 200;

} // namespace

AppWindow::AppWindow(CompanyManager &manager, ProcessLauncher &launcher, PrinterLink *printerLink, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_launcher(launcher), m_printerLink(printerLink), m_layout(new QVBoxLayout(this)),
      m_messageBar(new MessageBar(this))
{
    setObjectName(QStringLiteral("appWindow"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(16, 8, 16, 12);
    barRow->addWidget(m_messageBar);
    m_layout->addLayout(barRow);
    resize(1100, 720);
    setMinimumSize(720, 480);
    // Spelled out: the platform's standard quit key is empty under some desktops and on Windows.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void AppWindow::keepGeometryIn(const QString &settingsFile)
{
    m_geometryFile = settingsFile;
    QSettings settings(m_geometryFile, QSettings::IniFormat);
    const QByteArray saved = settings.value(QStringLiteral("window/geometry")).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    if (!m_geometryFile.isEmpty()) {
        QSettings settings(m_geometryFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    }
    QWidget::closeEvent(event);
}

AppWindow::~AppWindow()
{
    delete m_root;
    m_root = nullptr;
    m_scope.reset();
}

void AppWindow::setRoot(QWidget *root)
{
    if (m_root) {
        m_layout->removeWidget(m_root);
        delete m_root;
    }
    m_root = root;
    m_layout->insertWidget(0, root, 1);
    root->show();
}

void AppWindow::start(const QStringList &arguments)
{
    const auto wanted = companyIdFromArgs(arguments);
    QList<CompanyInfo> companies;
    std::optional<CompanyInfo> chosen;
    try {
        m_manager.ensureInitialized();
        companies = m_manager.listCompanies();
        if (wanted) {
            for (const CompanyInfo &company : companies) {
                if (company.id == *wanted)
                    chosen = company;
            }
        }
        if (!chosen)
            chosen = m_manager.companyToAutoOpen(companies);
    } catch (const std::exception &error) {
        showError(errorText(FailedAction::readCompanies, error));
        return;
    }
    if (chosen)
        launchCompany(*chosen);
    else
        showPicker(companies);
}

void AppWindow::showPicker(const QList<CompanyInfo> &companies)
{
    closeCompany();
    // The picker has no company: the default accent, following the system.
    applyTheme(brightnessFor(ThemeMode::system), accentColorFromSettings({}), false);
    setWindowTitle(_pickerTitle);
    // The picker's open action runs from inside one of its own handlers; launch after it has returned.
    setRoot(new CompanySelectScreen(m_manager, m_launcher, companies, [this](const CompanyInfo &company) {
        QMetaObject::invokeMethod(this, [this, company] { launchCompany(company); }, Qt::QueuedConnection);
    }));
}

void AppWindow::launchCompany(const CompanyInfo &company)
{
    closeCompany();
    // Opening would make a new, empty database in place of the lost one, and its daily backups would in
    // time prune the good copies away. Only creating a company makes a file.
    const QFileInfo file(company.dbPath);
    if (!file.exists() || file.size() == 0) {
        showMissingFile(company, file.exists());
        return;
    }
    try {
        m_manager.markLastActive(company.id);
        AppActions actions;
        actions.switchCompany = [this](const std::optional<CompanyInfo> &next) {
            QMetaObject::invokeMethod(this, [this, next] { switchCompany(next); }, Qt::QueuedConnection);
        };
        actions.showCompanies = [this] {
            QMetaObject::invokeMethod(
                this, [this] { backToCompanies(); }, Qt::QueuedConnection);
        };
        m_scope = std::make_unique<CompanyScope>(company, std::move(actions),
                                                 CompanyPlatform{m_manager, m_launcher, m_manager.clock(), m_printerLink});
    } catch (const std::exception &error) {
        showError(errorText(FailedAction::openCompany, error, company.name));
        return;
    }
    // The first map only replaces the stand-in empty one; fade on the user's changes after it.
    connect(m_scope.get(), &CompanyScope::settingsChanged, this, [this, loaded = false]() mutable {
        applyCompanyTheme(loaded);
        loaded = true;
    });
    connect(m_scope.get(), &CompanyScope::companyRenamed, this,
            [this] { setWindowTitle(QStringLiteral("Varnelo — ") + m_scope->company().name); });
    connect(m_scope.get(), &CompanyScope::failed, this, [this](const QString &message) {
        const QString name = m_scope ? m_scope->company().name : QString();
        showError(QStringLiteral("Could not open \"%1\": ").arg(name) + message);
    });
    setWindowTitle(QStringLiteral("Varnelo — ") + company.name);
    applyCompanyTheme(false);
    showHome();
}

void AppWindow::showHome()
{
    if (!m_scope)
        return;
    setRoot(new AppGate(*m_scope));
}

void AppWindow::switchCompany(const std::optional<CompanyInfo> &next)
{
    closeCompany();
    if (next)
        launchCompany(*next);
    else
        start({});
}

void AppWindow::closeCompany()
{
    if (!m_scope)
        return;
    // The screens go before the scope they read from.
    if (m_root) {
        m_layout->removeWidget(m_root);
        delete m_root;
        m_root = nullptr;
    }
    m_scope.reset();
}

void AppWindow::applyCompanyTheme(bool animate)
{
    if (!m_scope)
        return;
    const SettingsMap &settings = m_scope->settings();
    applyTheme(brightnessFor(themeModeFromSettings(settings)), accentColorFromSettings(settings), animate);
}

void AppWindow::applyTheme(Brightness brightness, const QColor &accent, bool animate)
{
    // Every settings write re-delivers the map; only a real change of look restyles (and fades) the window.
    const QString key = QStringLiteral("%1 %2").arg(int(brightness)).arg(accent.name());
    if (key == m_themeKey)
        return;
    m_themeKey = key;
    if (animate)
        crossFade(this, _themeFadeMs);
    const AppTheme theme = buildAppTheme(brightness, accent);
    setCurrentColorScheme(theme.scheme);
    qApp->setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

void AppWindow::showError(const QString &text)
{
    closeCompany();
    setWindowTitle(QStringLiteral("Varnelo"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("errorPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *heading = new QLabel(QStringLiteral("Something went wrong"), page);
    heading->setProperty("role", "heading");
    heading->setAlignment(Qt::AlignCenter);
    auto *message = new QLabel(text, page);
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(QStringLiteral("errorText"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMaximumWidth(560);
    auto *back = new QPushButton(QStringLiteral("Back to companies"), page);
    back->setObjectName(QStringLiteral("backToCompaniesButton"));
    back->setProperty("filled", true);
    layout->addWidget(heading);
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { backToCompanies(); }, Qt::QueuedConnection);
    });
    setRoot(page);
    back->setFocus();
}

void AppWindow::backToCompanies()
{
    try {
        showPicker(m_manager.listCompanies());
    } catch (const std::exception &error) {
        showError(errorText(FailedAction::readCompanies, error));
    }
}

void AppWindow::showMissingFile(const CompanyInfo &company, bool empty)
{
    closeCompany();
    setWindowTitle(QStringLiteral("Varnelo — ") + company.name);
    const BackupService backups(company, m_manager.clock());
    QStringList copies;
    try {
        copies = backups.listBackups();
    } catch (const std::exception &) {
        // An unreadable backups folder leaves only the way back.
    }
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("missingFilePage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *heading = new QLabel(page);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(empty ? QStringLiteral("The books of \"%1\" are empty").arg(company.name)
                           : QStringLiteral("The books of \"%1\" are missing").arg(company.name));
    heading->setProperty("role", "heading");
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto *text = new QLabel(page);
    text->setObjectName(QStringLiteral("errorText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setMaximumWidth(560);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setText((empty ? QStringLiteral("The company's file is empty: ")
                         : QStringLiteral("The company's file was not found: ")) +
                  QDir::toNativeSeparators(company.dbPath) + QLatin1Char('\n') +
                  (copies.isEmpty() ? QStringLiteral("There are no backups of this company. Put the file back in "
                                                     "place, or go back to the companies.")
                                    : QStringLiteral("Restore one of its backups, or go back to the companies.")));
    layout->addWidget(heading);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QPushButton *first = nullptr;
    for (const QString &copy : copies) {
        const QFileInfo info(copy);
        auto *restore = new QPushButton(
            QStringLiteral("Restore %1 (%2)").arg(info.fileName(), BackupService::formatSize(info.size())), page);
        restore->setObjectName(QStringLiteral("restoreBackup_") + info.fileName());
        connect(restore, &QPushButton::clicked, this, [this, company, copy] {
            QMetaObject::invokeMethod(
                this, [this, company, copy] { restoreMissingFile(company, copy); }, Qt::QueuedConnection);
        });
        layout->addWidget(restore, 0, Qt::AlignHCenter);
        if (!first)
            first = restore;
    }
    auto *back = new QPushButton(QStringLiteral("Back to companies"), page);
    back->setObjectName(QStringLiteral("backToCompaniesButton"));
    back->setProperty("filled", copies.isEmpty());
    layout->addSpacing(8);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { backToCompanies(); }, Qt::QueuedConnection);
    });
    setRoot(page);
    (first ? first : back)->setFocus();
}

// Puts a copy of `backup` where the company's file belongs; an empty file there is kept aside, never
// overwritten in place, and the company opens only when the copy is whole.
void AppWindow::restoreMissingFile(const CompanyInfo &company, const QString &backup)
{
    const QString target = company.dbPath;
    const auto fail = [this, company](const QString &why) {
        showMissingFile(company, QFileInfo::exists(company.dbPath));
        showMessage(this, QStringLiteral("Could not restore: ") + why);
    };
    if (!BackupService::looksLikeSqlite(backup))
        return fail(QStringLiteral("that backup is not a company file."));
    const QString partial = target + QStringLiteral(".restoring");
    QFile::remove(partial);
    if (!QFile::copy(backup, partial))
        return fail(QStringLiteral("the backup could not be copied."));
    if (QFileInfo::exists(target)) {
        const QString aside =
            target + QStringLiteral(".empty-") + m_manager.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(target, aside)) {
            QFile::remove(partial);
            return fail(QStringLiteral("the empty file could not be moved aside."));
        }
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return fail(QStringLiteral("the backup could not be put in place."));
    }
    launchCompany(company);
}
