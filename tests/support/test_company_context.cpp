/*
 * Gives screen tests a company context over their own database and a page stack that records
 * requests. Settings reach the context through take(), both from a direct read and from the watch,
 * while the auth service and the company registry are built on first use.
 */
#include "support/test_company_context.h"

#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "services/auth/auth_service_worker.h"
#include "services/company/company_manager.h"

namespace testsupport {

TestCompanyContext::TestCompanyContext(AppDatabase &db, QDateTime now) : fakeClock(std::move(now)), m_db(db)
{
    info.id = QStringLiteral("test-company");
    info.name = QStringLiteral("Shop");
    reloadSettings();
    // Starts after the direct read, so the settings are already filled when the constructor
    // returns.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &map) { take(map); });
}

TestCompanyContext::~TestCompanyContext()
{
    // Cancelled first, as the watch's callback uses this object.
    m_settingsWatch.cancel();
    m_auth.reset();
}

auth::AuthService &TestCompanyContext::auth()
{
    if (!m_auth)
        m_auth = std::make_unique<auth::AuthService>(m_db, user, [this] { return fakeClock.now(); });
    return *m_auth;
}

CompanyManager &TestCompanyContext::companies() const
{
    if (!m_companies) {
        m_documents = std::make_unique<QTemporaryDir>();
        m_companies = std::make_unique<CompanyManager>(m_documents->path(), fakeClock);
    }
    return *m_companies;
}

void TestCompanyContext::signIn(const QString &role, int64_t userId)
{
    AppUser signedIn;
    signedIn.id = userId;
    signedIn.username = role;
    signedIn.displayName = role;
    signedIn.role = role;
    signedIn.active = true;
    user.set(signedIn);
}

void TestCompanyContext::reloadSettings()
{
    take(m_db.runSync([this](sql::Executor &ex) { return readSettingsMap(ex, m_db); }));
}

void TestCompanyContext::take(const SettingsMap &map)
{
    // A watch delivery repeating what reloadSettings() already read emits no second signal.
    if (map == m_settings)
        return;
    m_settings = map;
    emit settingsChanged();
}

RecordingPageStack::~RecordingPageStack()
{
    // QPointer turns null once its page is gone, so pages deleted earlier or listed twice are
    // harmless here.
    for (const QPointer<QWidget> &page : pushed)
        delete page.data();
}

QWidget *RecordingPageStack::open(const Route &route)
{
    opened.push_back(route);
    QWidget *page = build ? build(route) : new QWidget;
    // When `build` returns null, the route stays recorded but no page is kept.
    if (page)
        pushed.append(page);
    return page;
}

} // namespace testsupport
