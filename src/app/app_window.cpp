#include "app/app_window.h"

#include "app/company_home_page.h"
#include "app/company_scope.h"
#include "core/company/command_line.h"
#include "core/company/company_manager.h"
#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/company/company_select_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString _pickerTitle = QStringLiteral("Varnelo — Multi Company");

void _applyTheme(const AppTheme &theme)
{
    qApp->setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

QString _describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

} // namespace

void applyDefaultTheme() { _applyTheme(buildAppTheme(brightnessFor(ThemeMode::system), accentColorFromSettings({}))); }

AppWindow::AppWindow(CompanyManager &manager, ProcessLauncher &launcher, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_launcher(launcher), m_layout(new QVBoxLayout(this)),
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
    applyDefaultTheme();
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
        m_scope = std::make_unique<CompanyScope>(company, std::move(actions));
    } catch (const std::exception &error) {
        showError(QStringLiteral("Could not open \"%1\": ").arg(company.name) + _describe(error));
        return;
    }
    connect(m_scope.get(), &CompanyScope::settingsChanged, this, &AppWindow::applyCompanyTheme);
    connect(m_scope.get(), &CompanyScope::failed, this, [this](const QString &message) {
        const QString name = m_scope ? m_scope->company().name : QString();
        showError(QStringLiteral("Could not open \"%1\": ").arg(name) + message);
    });
    setWindowTitle(QStringLiteral("Varnelo — ") + company.name);
    applyCompanyTheme();
    auto *home = new CompanyHomePage(*m_scope);
    connect(home, &CompanyHomePage::companiesRequested, this, &AppWindow::showCompanyPicker);
    setRoot(home);
}

void AppWindow::showCompanyPicker()
{
    if (!m_scope)
        return;
    QList<CompanyInfo> companies;
    try {
        companies = m_manager.listCompanies();
    } catch (const std::exception &error) {
        showMessage(this, QStringLiteral("Could not read the list of companies: ") + _describe(error));
        return;
    }
    // Picked from a company window: the choice switches this window, the company open here included.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *back = new QPushButton(QStringLiteral("Back to ") + m_scope->company().name, page);
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("flat", true);
    back->setIcon(glyphIcon(Glyph::back, palette().color(QPalette::Highlight), 18));
    layout->addWidget(back, 0, Qt::AlignLeft);
    const AppActions actions = m_scope->actions();
    layout->addWidget(new CompanySelectScreen(m_manager, m_launcher, companies,
                                              [actions](const CompanyInfo &company) { actions.switchCompany(company); }),
                      1);
    connect(back, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_scope)
                    return;
                auto *home = new CompanyHomePage(*m_scope);
                connect(home, &CompanyHomePage::companiesRequested, this, &AppWindow::showCompanyPicker);
                setRoot(home);
            },
            Qt::QueuedConnection);
    });
    setRoot(page);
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

void AppWindow::applyCompanyTheme()
{
    if (!m_scope)
        return;
    const SettingsMap &settings = m_scope->settings();
    _applyTheme(buildAppTheme(brightnessFor(themeModeFromSettings(settings)), accentColorFromSettings(settings)));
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
