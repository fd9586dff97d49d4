#include "app/app_window.h"

#include "app/app_gate.h"
#include "app/company_scope.h"
#include "core/company/command_line.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "data/database/store/app_database.h"
#include "features/common/cross_fade.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/company/busy_opening_page.h"
#include "features/company/company_select_screen.h"
#include "services/backup/backup_service.h"
#include "services/company/company_manager.h"
#include "services/company/opening_recovery.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString _pickerTitle = QStringLiteral("Varnelo — Multi Company");

constexpr int _themeFadeMs = 200;
// Long enough to read the names and find them.
constexpr int kLeftOutNoticeMs = 30000;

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
    delete m_pendingGate;
    delete m_root;
    m_root = nullptr;
    m_scope.reset();
    m_retiring.clear();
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

void AppWindow::launchCompany(const CompanyInfo &company) { launchAttempt(company, 0); }

void AppWindow::launchAttempt(const CompanyInfo &company, int busyAttempt)
{
    closeCompany();
    // A scope let go of still holds its company's open mark; it goes before a new one takes it.
    m_retiring.clear();
    m_busyAttempt = busyAttempt;
    const int serial = ++m_launchSerial;
    const OpeningRecovery recovery(m_manager, company);
    if (const std::optional<OpeningRecoveryPage> missing = recovery.missingFilePage()) {
        showRecoveryPage(company, *missing, {});
        return;
    }
    if (const std::exception_ptr readOnly = recovery.readOnlyFile()) {
        openingFailed(company, readOnly, serial);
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
        actions.openingFailed = [this, company, serial](std::exception_ptr error) {
            QMetaObject::invokeMethod(
                this, [this, company, error, serial] { openingFailed(company, error, serial); }, Qt::QueuedConnection);
        };
        m_scope = std::make_unique<CompanyScope>(company, std::move(actions),
                                                 CompanyPlatform{m_manager, m_launcher, m_manager.clock(), m_printerLink});
        if (m_prepareBooks)
            m_scope->setPrepareBooks(m_prepareBooks);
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
    connect(m_scope.get(), &CompanyScope::failed, this, [this, company, serial](const QString &) {
        const std::exception_ptr error = m_scope ? m_scope->failure() : std::exception_ptr();
        // Left to run after the signal: the page closes the scope that sent it.
        QMetaObject::invokeMethod(
            this, [this, company, error, serial] { openingFailed(company, error, serial); }, Qt::QueuedConnection);
    });
    setWindowTitle(QStringLiteral("Varnelo — ") + company.name);
    applyCompanyTheme(false);
    showHome();
    // Read after the opening, which makes the totals: amounts another program wrote past what they hold are left
    // out of them, and their entries are named with the screens that list them, to be corrected or deleted there.
    onResult(
        entriesLeftOutOfTotals(m_scope->database()), m_scope.get(),
        [this](const std::vector<LeftOutOfTotals> &entries) {
            if (!entries.empty())
                showMessage(this, amountsLeftOutNotice(entries), kLeftOutNoticeMs);
        },
        [](std::exception_ptr) {
            // A failed opening shows its own page; this notice has nothing to add to it.
        });
}

void AppWindow::openingFailed(const CompanyInfo &company, std::exception_ptr error, int serial)
{
    // The gate and the settings reading may both report one failed opening, and a report may arrive after the
    // window has moved on: only the first report of the current launch counts.
    if (serial != m_launchSerial || m_failureShownFor == serial)
        return;
    m_failureShownFor = serial;
    if (OpeningRecovery::triedAgainByItself(error) && m_busyAttempt < m_busyRetries) {
        const int next = m_busyAttempt + 1;
        BusyOpeningPage *page = showBusyPage(company);
        closeCompany();
        // The timer belongs to the page: leaving the page stops the waiting.
        QTimer::singleShot(m_busyRetryDelayMs, page, [this, company, next] { launchAttempt(company, next); });
        return;
    }
    closeCompany();
    showRecoveryPage(company, OpeningRecovery(m_manager, company).failedPage(error), error);
}

BusyOpeningPage *AppWindow::showBusyPage(const CompanyInfo &company)
{
    if (m_busyPage && m_root == m_busyPage)
        return m_busyPage;
    auto *page = new BusyOpeningPage(company.name, [this] {
        QMetaObject::invokeMethod(
            this, [this] { backToCompanies(); }, Qt::QueuedConnection);
    });
    m_busyPage = page;
    setRoot(page);
    return page;
}

void AppWindow::showHome()
{
    if (!m_scope)
        return;
    auto *gate = new AppGate(*m_scope);
    if (!m_busyPage || m_root != m_busyPage) {
        setRoot(gate);
        return;
    }
    // Tried again behind the busy page, which stays until the company opens (or the gate shows its rebuild).
    gate->setParent(this);
    gate->hide();
    m_pendingGate = gate;
    connect(gate, &AppGate::routeChanged, this, [this](AppGate::Route route) {
        if (route != AppGate::Route::loading)
            showPendingGate();
    });
    connect(gate, &AppGate::rebuildProgressShown, this, &AppWindow::showPendingGate);
}

void AppWindow::showPendingGate()
{
    if (!m_pendingGate)
        return;
    AppGate *gate = m_pendingGate;
    m_pendingGate = nullptr;
    setRoot(gate);
}

void AppWindow::retire(std::unique_ptr<CompanyScope> scope)
{
    CompanyScope *retired = scope.get();
    retired->disconnect(this);
    m_retiring.push_back(std::move(scope));
    // Jobs run in turn: this one ends once whatever the worker is waiting in has ended.
    whenDone(retired->database().run([](sql::Executor &) {}), this, [this, retired](QFuture<void>) {
        std::erase_if(m_retiring, [retired](const std::unique_ptr<CompanyScope> &s) { return s.get() == retired; });
    });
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
    // Whatever the closed launch still reports is news no more.
    ++m_launchSerial;
    if (!m_scope)
        return;
    // The screens go before the scope they read from; the busy page stays for the next attempt.
    if (m_pendingGate) {
        delete m_pendingGate;
        // Its opening may be waiting for the lock: let it finish behind the window.
        retire(std::move(m_scope));
        return;
    }
    if (m_root && m_root != m_busyPage) {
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
    qApp->setFont(theme.font);
    qApp->setStyleSheet(theme.styleSheet);
}

void AppWindow::showError(const QString &text)
{
    closeCompany();
    setWindowTitle(QStringLiteral("Varnelo"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("errorPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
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
    layout->addWidget(heading);
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QPushButton *back = addBackToCompanies(page, layout, true);
    setRoot(page);
    back->setFocus();
}

QPushButton *AppWindow::addBackToCompanies(QWidget *page, QVBoxLayout *layout, bool filled)
{
    auto *back = new QPushButton(QStringLiteral("Back to companies"), page);
    back->setObjectName(QStringLiteral("backToCompaniesButton"));
    back->setProperty("filled", filled);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { backToCompanies(); }, Qt::QueuedConnection);
    });
    return back;
}

void AppWindow::backToCompanies()
{
    try {
        showPicker(m_manager.listCompanies());
    } catch (const std::exception &error) {
        showError(errorText(FailedAction::readCompanies, error));
    }
}

void AppWindow::showRecoveryPage(const CompanyInfo &company, const OpeningRecoveryPage &recovery,
                                 std::exception_ptr error)
{
    closeCompany();
    setWindowTitle(QStringLiteral("Varnelo — ") + company.name);
    auto *page = new QWidget;
    page->setObjectName(recovery.kind == OpeningRecoveryPage::Kind::missingFile ? QStringLiteral("missingFilePage")
                                                                                 : QStringLiteral("openingFailedPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *heading = new QLabel(page);
    heading->setObjectName(QStringLiteral("pageHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(recovery.heading);
    heading->setProperty("role", "heading");
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto *text = new QLabel(page);
    text->setObjectName(QStringLiteral("errorText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // A wrapped label centred in a column would take the narrow width of its size hint, and the column gives it
    // the height of that hint: a fixed width, and the height its text needs at that width.
    text->setFixedWidth(560);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setText((recovery.reason.isEmpty() ? describeFailure(error) : recovery.reason) + QLatin1Char('\n') +
                  recovery.advice);
    text->setMinimumHeight(text->heightForWidth(560));
    layout->addWidget(heading);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QList<QPushButton *> buttons;
    if (recovery.tryAgain) {
        auto *again = new QPushButton(QStringLiteral("Try again"), page);
        again->setObjectName(QStringLiteral("tryAgainButton"));
        again->setProperty("filled", true);
        connect(again, &QPushButton::clicked, this, [this, company] {
            QMetaObject::invokeMethod(
                this, [this, company] { launchCompany(company); }, Qt::QueuedConnection);
        });
        layout->addWidget(again, 0, Qt::AlignHCenter);
        buttons.append(again);
    }
    for (const QString &copy : recovery.backups) {
        const QFileInfo info(copy);
        auto *restore = new QPushButton(
            QStringLiteral("Restore %1 (%2)").arg(info.fileName(), BackupService::formatSize(info.size())), page);
        restore->setObjectName(QStringLiteral("restoreBackup_") + info.fileName());
        connect(restore, &QPushButton::clicked, this, [this, company, copy, kind = recovery.kind] {
            QMetaObject::invokeMethod(
                this, [this, company, copy, kind] { restoreBackup(company, copy, kind); }, Qt::QueuedConnection);
        });
        layout->addWidget(restore, 0, Qt::AlignHCenter);
        buttons.append(restore);
    }
    layout->addSpacing(8);
    QPushButton *back = addBackToCompanies(page, layout, buttons.isEmpty());
    setRoot(page);
    (buttons.isEmpty() ? back : buttons.first())->setFocus();
}

void AppWindow::restoreBackup(const CompanyInfo &company, const QString &backup, OpeningRecoveryPage::Kind from)
{
    const OpeningRecovery recovery(m_manager, company);
    if (const std::optional<QString> refusal = recovery.restore(backup, from)) {
        if (const std::optional<OpeningRecoveryPage> missing = recovery.missingFilePage())
            showRecoveryPage(company, *missing, {});
        showMessage(this, QStringLiteral("Could not restore: ") + *refusal);
        return;
    }
    launchCompany(company);
}
