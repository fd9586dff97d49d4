/*
 * Builds and tears down the state of one open company. The constructor takes the lock on the
 * company's folder, opens the database, sets up sign-in and printing, then starts four watches
 * whose callbacks store the latest value and emit the matching signal. The destructor stops those
 * watches before it closes the database they read.
 */
#include "app/company_scope.h"

#include "core/platform/printer_link.h"
#include "services/printing/thermal_printer_service.h"

#include "core/platform/clock.h"
#include "core/platform/company_lock.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "features/common/error_text.h"
#include "services/auth/auth_service_worker.h"
#include "services/auth/current_user.h"
#include "services/backup/daily_copy_status.h"

#include <QFileInfo>

// Members are initialised in the order the header declares them, so the lock exists before the
// database is opened and goes only after it. The clock lambda binds the Clock itself, not the
// by-value platform parameter, which ends with this call.
CompanyScope::CompanyScope(CompanyInfo company, AppActions actions, CompanyPlatform platform, QObject *parent)
    : QObject(parent), m_company(std::move(company)), m_actions(std::move(actions)), m_platform(platform),
      m_lock(std::make_unique<CompanyLock>(QFileInfo(m_company.dbPath).path())),
      m_database(AppDatabase::open(m_company.dbPath)), m_currentUser(std::make_unique<auth::CurrentUser>()),
      m_auth(std::make_unique<auth::AuthService>(*m_database, *m_currentUser,
                                                 [&clock = platform.clock] { return clock.now(); })),
      m_dailyCopy(std::make_unique<DailyCopyStatus>()), m_prepareBooks(&ensureAccountingReady)
{
    // The header declares m_offLink before m_printer, so this link outlives the service that is
    // given it.
    if (!m_platform.printerLink)
        m_offLink = std::make_unique<OffPrinterLink>();
    m_printer = std::make_unique<ThermalPrinterService>(m_platform.printerLink ? *m_platform.printerLink : *m_offLink);
    m_settingsWatch = m_database->watch<SettingsMap>(
        this, [db = m_database.get()](sql::Executor &ex) { return readSettingsMap(ex, *db); },
        [this](const SettingsMap &map) {
            m_settings = map;
            m_settingsLoaded = true;
            emit settingsChanged();
        },
        [this](std::exception_ptr error) {
            m_failure = error;
            emit failed(describeFailure(error));
        });
    m_itemGroupsWatch = watchItemGroups(*m_database, this, [this](const std::vector<ItemGroup> &groups) {
        // An unset optional equals no value, so even an empty first result is stored and
        // announced.
        if (m_itemGroups == groups)
            return; // every settings write re-reads the value; only a change is news
        m_itemGroups = groups;
        emit itemGroupsChanged();
    });
    m_itemGroupMapWatch = watchItemGroupMap(*m_database, this, [this](const ItemIdMap &map) {
        if (m_itemGroupMap == map)
            return;
        m_itemGroupMap = map;
        emit itemGroupMapChanged();
    });
    m_itemBarcodesWatch = watchItemBarcodes(*m_database, this, [this](const ItemIdMap &map) {
        if (m_itemBarcodes == map)
            return;
        m_itemBarcodes = map;
        emit itemBarcodesChanged();
    });
}

CompanyScope::~CompanyScope()
{
    // Cancelled first, so that no callback writes into a scope being torn down.
    m_settingsWatch.cancel();
    m_itemGroupsWatch.cancel();
    m_itemGroupMapWatch.cancel();
    m_itemBarcodesWatch.cancel();
    m_auth.reset();
    m_database->close();
}
