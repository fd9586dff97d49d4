#include "app/app_gate.h"

#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/auth/reset_key.h"
#include "core/platform/clock.h"
#include "data/database/auth/user_queries.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries.h"
#include "data/database/store/storage_errors.h"
#include "data/database/store/kept/rebuild_progress.h"
#include "data/database/vouchers/invoice_extras_queries.h"
#include "data/sql/refused_writes.h"
#include "features/auth/first_run_screen.h"
#include "features/auth/login_screen.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/dashboard/dashboard_screen.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"
#include "services/backup/backup_service.h"
#include "services/backup/daily_copy_status.h"

#include <QDebug>
#include <QException>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Long enough to read a sentence that names a file.
constexpr int kNotKeptNoticeMs = 12000;

std::optional<QString> _businessName(const SettingsMap &settings)
{
    const auto found = settings.constFind(QStringLiteral("business_name"));
    return found != settings.constEnd() ? std::optional<QString>(*found) : std::nullopt;
}

const QString _lastAutoBackupKey = QStringLiteral("last_auto_backup_at");

// The failure as what it is, for the kinds the opening page tells apart.
// The failure a finished future holds, as it was thrown (never copied as a base class, which would lose its
// kind); none when the future has a result. A failure a pool task wrapped is unwrapped.
std::exception_ptr _failureOf(QFuture<SettingsMap> done)
{
    try {
        done.waitForFinished();
        if (done.resultCount() > 0)
            return {};
        throw std::runtime_error("The books were not read.");
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? wrapped.exception() : std::current_exception();
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

AppGate::AppGate(CompanyScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("appGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_navigator = new Navigator(scope, m_stack, this);
    showRoute(Route::loading);
    // The opening may be rebuilding the derived tables already: listen first, then read how far it has got.
    const RebuildProgress &rebuild = m_scope.database().rebuildProgress();
    connect(&rebuild, &RebuildProgress::changed, this, &AppGate::showRebuildProgress);
    showRebuildProgress(rebuild.percent());
    connect(&m_scope.currentUser(), &auth::CurrentUser::changed, this, &AppGate::reroute);
    // Said once the window has moved on to the home screen, which the sign-in has just opened.
    connect(&m_scope.auth(), &auth::AuthService::signInNotKept, this,
            [this](const QString &sentence) { showMessage(this, sentence, kNotKeptNoticeMs); });
    connect(&m_scope, &CompanyScope::settingsChanged, this, [this] {
        if (auto *login = dynamic_cast<LoginScreen *>(m_base.data()))
            login->setBusinessName(_businessName(m_scope.settings()));
    });
    _bootstrap();
}

AppGate::~AppGate() { m_usersWatch.cancel(); }

void AppGate::_bootstrap()
{
    whenDone(openBooks(m_scope.database(), m_scope.prepareBooks()), this, [this](QFuture<SettingsMap> done) {
        if (const std::exception_ptr error = _failureOf(done)) {
            // A window offers its page with the ways out; a gate on its own says what failed.
            if (m_scope.actions().openingFailed)
                m_scope.actions().openingFailed(error);
            else
                showRoute(Route::booksFailed, errorText(FailedAction::prepareBooks, error));
            return;
        }
        const SettingsMap settings = done.result();
        onResult(
            m_scope.auth().restoreSession(settings), this,
            [this, settings](const std::optional<AppUser> &) {
                becomeReady();
                _autoBackup(settings);
            },
            [this](std::exception_ptr) {
                // A sign-in that cannot be restored leaves the user to sign in.
                becomeReady();
            });
    });
}

void AppGate::becomeReady()
{
    m_ready = true;
    m_usersWatch = watchUsers(
        m_scope.database(), this,
        [this](const std::vector<AppUser> &users) {
            m_users = users;
            m_usersError.reset();
            reroute();
        },
        [this](std::exception_ptr error) {
            m_usersError = describeFailure(error);
            reroute();
        });
    reroute();
}

void AppGate::_autoBackup(const SettingsMap &settings)
{
    const std::optional<QDateTime> last = parseBackupTime(settings.value(_lastAutoBackupKey));
    BackupService service(m_scope.company(), m_scope.platform().clock);
    service.setCopyHook(m_backupCopyHook);
    // What copies and restores killed part-way left behind goes first, queued before this window's own copy.
    onResult(
        service.removeLeftovers(m_scope.database()), &m_scope, [] {},
        [](std::exception_ptr) {
            // What stays is removed at the next opening.
        });
    // So do the copies of supplier bills whose purchase was never saved (the program was killed in between).
    onResult(
        invoiceform::removeUnsavedBillCopies(m_scope.database(), m_scope.company().dbPath,
                                             m_scope.platform().clock.now()),
        &m_scope, [](int) {},
        [](std::exception_ptr) {
            // What stays is removed at the next opening.
        });
    // The scope, not the gate, receives the result: the backup outlives a sign-out or a rebuilt page but
    // not the company's database.
    CompanyScope *scope = &m_scope;
    onResult(
        service.autoBackupIfDue(m_scope.database(), last), scope,
        [scope](const AutoBackupOutcome &outcome) {
            // Shown until a copy is made; nothing is stored, so the next opening tries again.
            if (outcome.failure)
                scope->dailyCopy()->setFailure(outcome.failure);
            if (!outcome.made)
                return;
            scope->dailyCopy()->setFailure(std::nullopt);
            onResult(
                saveSetting(scope->database(), _lastAutoBackupKey,
                            scope->platform().clock.now().toString(Qt::ISODateWithMs)),
                scope, [] {},
                [](std::exception_ptr) {
                    // A failed save only means the next opening copies again.
                });
        },
        [](std::exception_ptr) {
            // The outcome carries the copy's own failure; the check itself failing leaves it to the next opening.
        });
}

void AppGate::reroute()
{
    if (!m_ready)
        return;
    if (m_usersError)
        showRoute(Route::usersFailed, QStringLiteral("Could not open the user list: ") + *m_usersError);
    else if (!m_users)
        showRoute(Route::loading);
    else if (m_users->empty())
        showRoute(Route::firstRun);
    else if (!m_scope.currentUser().isSignedIn())
        showRoute(Route::signIn);
    else
        showRoute(Route::home);
}

void AppGate::showRoute(Route route, const QString &message)
{
    // The user list is delivered again after every write to it (a sign-in touches it): keep the page.
    if (m_base && route == m_route && message.isEmpty())
        return;
    m_navigator->closeAll();
    QWidget *page = nullptr;
    switch (route) {
    case Route::loading: {
        const int rebuilt = m_scope.database().rebuildProgress().percent();
        if (rebuilt >= 0 && rebuilt < 100) {
            page = rebuildPage();
            break;
        }
        page = new QWidget;
        page->setObjectName(QStringLiteral("gateLoading"));
        auto *layout = new QVBoxLayout(page);
        auto *spinner = new QProgressBar(page);
        spinner->setObjectName(QStringLiteral("loadingIndicator"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        layout->addStretch();
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch();
        break;
    }
    case Route::booksFailed:
        page = messagePage(QStringLiteral("booksFailedPage"), message);
        break;
    case Route::usersFailed:
        page = messagePage(QStringLiteral("usersFailedPage"), message);
        break;
    case Route::firstRun:
        page = new FirstRunScreen(m_scope.auth(), m_scope.actions().showCompanies);
        break;
    case Route::signIn: {
        // The reset secret belongs to the installation, not to a company: it lives in the configuration folder.
        auto *login = new LoginScreen(m_scope.auth(), [] {
            return auth::ResetConfig::load(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        });
        if (m_scope.settingsLoaded())
            login->setBusinessName(_businessName(m_scope.settings()));
        page = login;
        break;
    }
    case Route::home:
        page = new DashboardScreen(m_scope, *m_navigator, m_stack);
        break;
    }
    setBase(page, route);
}

void AppGate::setBase(QWidget *page, Route route, bool announce)
{
    if (m_base) {
        m_stack->removeWidget(m_base);
        m_base->hide();
        m_base->deleteLater();
    }
    m_base = page;
    // The first field of the new page takes the keyboard (the sign-in form after signing out, too). It is
    // read before the page joins the stack: reparenting forgets the focus the screen chose while it was built.
    QPointer<QWidget> wanted = page->focusWidget();
    m_stack->insertWidget(0, page);
    m_stack->setCurrentWidget(page);
    if (wanted && page->isAncestorOf(wanted))
        wanted->setFocus();
    else
        page->setFocus();
    m_route = route;
    if (announce)
        emit routeChanged(route);
}

void AppGate::showRebuildProgress(int percent)
{
    // A rebuild that ended before the window looked needs no page.
    if (percent < 0 || m_route != Route::loading || (percent >= 100 && !m_rebuildBar))
        return;
    if (!m_rebuildBar)
        setBase(rebuildPage(), Route::loading, false);
    m_rebuildBar->setValue(percent);
    emit rebuildProgressShown(percent);
}

// Shown while the opening brings the program's own tables up to date with the books (once after an update, or
// after another program wrote the file): the work runs on the worker, so the window stays alive.
QWidget *AppGate::rebuildPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("gateRebuilding"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Bringing the books up to date…"), page);
    title->setObjectName(QStringLiteral("rebuildTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    auto *line = new QLabel(QStringLiteral("This is done once, after an update or when another program has changed "
                                           "the file.\nLarge books can take a minute."),
                            page);
    line->setObjectName(QStringLiteral("rebuildLine"));
    line->setTextFormat(Qt::PlainText);
    line->setProperty("role", "secondary");
    line->setAlignment(Qt::AlignCenter);
    auto *bar = new QProgressBar(page);
    bar->setObjectName(QStringLiteral("rebuildProgressBar"));
    bar->setRange(0, 100);
    bar->setValue(std::max(0, m_scope.database().rebuildProgress().percent()));
    bar->setFixedWidth(320);
    m_rebuildBar = bar;
    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

QWidget *AppGate::messagePage(const QString &objectName, const QString &text)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("gateMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 1);
    return page;
}
