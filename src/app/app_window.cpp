#include "app/app_window.h"

#include "app/app_gate.h"
#include "app/company_scope.h"
#include "core/company/command_line.h"
#include "core/theme/app_theme.h"
#include "features/common/cross_fade.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/company/company_select_screen.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString _pickerTitle = QStringLiteral("Varnelo — Multi Company");

constexpr int _themeFadeMs = 200;

QString _describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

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
        showError(QStringLiteral("Could not read the list of companies: ") + _describe(error));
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
    try {
        m_manager.markLastActive(company.id);
        AppActions actions;
        actions.switchCompany = [this](const std::optional<CompanyInfo> &next) {
            QMetaObject::invokeMethod(this, [this, next] { switchCompany(next); }, Qt::QueuedConnection);
        };
        m_scope = std::make_unique<CompanyScope>(company, std::move(actions),
                                                 CompanyPlatform{m_manager, m_launcher, m_manager.clock(), m_printerLink});
    } catch (const std::exception &error) {
        showError(QStringLiteral("Could not open \"%1\": ").arg(company.name) + _describe(error));
        return;
    }
    // The first map only replaces the stand-in empty one; fade on the user's changes after it.
    connect(m_scope.get(), &CompanyScope::settingsChanged, this, [this, loaded = false]() mutable {
        applyCompanyTheme(loaded);
        loaded = true;
    });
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
            this,
            [this] {
                try {
                    showPicker(m_manager.listCompanies());
                } catch (const std::exception &error) {
                    showError(QStringLiteral("Could not read the list of companies: ") + _describe(error));
                }
            },
            Qt::QueuedConnection);
    });
    setRoot(page);
}
