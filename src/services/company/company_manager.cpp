/*
 * Keeps companies.json and the company folders beneath rootDir in step. Changes to the registry
 * pass through updateRegistry, which locks, reads the file, lets a callback edit it and writes it
 * back; plain reads take no lock and rely on the file being replaced as a whole. Listing and
 * creating companies first run ensureInitialized, which adopts an old single database and clears
 * dead splits. Creation puts files on disk before the registry entry, and deletion removes them
 * before dropping the entry. A year split copies, reads, fills, inspects and registers in that
 * order, with a marker file and a CompanyLock telling an unfinished folder from a finished one.
 */
#include "services/company/company_manager.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/company_lock.h"
#include "core/platform/process_launcher.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/company/year_split_queries_worker.h"
#include "data/sql/file_inspection.h"
#include "services/backup/backup_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

const QString _registryName = QStringLiteral("companies.json");
// Another window changing the registry holds this for a moment; a lock of a process that died is taken over.
constexpr int _registryLockWaitMs = 15000;
const QString _dbName = QStringLiteral("varnelo.sqlite");

// None stands for a missing member and for one that is not a string, so `"lastActive": null` reads
// the same as no lastActive at all.
std::optional<QString> _text(const Json &object, const char *member)
{
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::string _utf8(const QString &text) { return text.toStdString(); }

// A registry we can work with: an object whose companies member, when present, is an array.
bool _usable(const Json &registry)
{
    if (!registry.is_object())
        return false;
    // A companies member that is null passes as well as a missing one, so code that walks the list
    // has to check is_array itself.
    const auto it = registry.find("companies");
    return it == registry.end() || it->is_array() || it->is_null();
}

Json _emptyRegistry()
{
    Json registry = Json::object();
    registry["companies"] = Json::array();
    registry["lastActive"] = nullptr;
    return registry;
}

// None covers a file that cannot be opened, text that is not JSON and JSON of the wrong shape;
// callers treat the three alike.
std::optional<Json> _parseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The final false turns parse exceptions off: bad text comes back as a discarded value, tested
    // below.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !_usable(parsed))
        return std::nullopt;
    return parsed;
}

void _copyFile(const QString &from, const QString &to)
{
    // QFile::copy refuses to write over an existing file, so an earlier target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("Could not copy " + _utf8(from) + " to " + _utf8(to));
}

std::string _registryBusy()
{
    return "Another window is changing the list of companies. Try again in a moment.";
}

} // namespace

// Only the file's existence is tested; nothing is ever written into it.
const QString CompanyManager::kUnfinishedMarker = QStringLiteral("split-unfinished");

CompanyManager::CompanyManager(QString documentsFolder, const Clock &clock)
    : m_documents(std::move(documentsFolder)), m_clock(clock)
{
}

// Runs mkpath on every call, which succeeds when the folder is already there. The path functions
// built on this one therefore touch the disk and can throw.
QString CompanyManager::rootDir() const
{
    const QString root = QDir(m_documents).filePath(QStringLiteral("Companies"));
    if (!QDir().mkpath(root))
        throw std::runtime_error("Could not create the folder " + _utf8(root));
    return root;
}

QString CompanyManager::registryPath() const { return QDir(rootDir()).filePath(_registryName); }

// Joins the id in as it stands. An id read from the registry must pass isValidId first, as
// listCompanies sees to.
QString CompanyManager::dbPathFor(const QString &id) const
{
    return QDir(QDir(rootDir()).filePath(id)).filePath(_dbName);
}

bool CompanyManager::isValidId(const QString &id)
{
    // Ids become folder names. The pattern leaves out dots and slashes, so "..", "a/b" and an
    // empty id all fail.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]+$"));
    return pattern.match(id).hasMatch();
}

QString CompanyManager::newId(const QString &name) const
{
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    // Lowercasing has to come before the replacement, which would otherwise turn capitals into
    // underscores. "Tea & Co." becomes "tea & co.", then "tea_co_", then "tea_co", and at clock
    // time 1700000000000 the id is "tea_co_1700000000000".
    QString base = name.trimmed().toLower();
    base.replace(runs, QStringLiteral("_"));
    while (base.startsWith(QLatin1Char('_')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('_')))
        base.chop(1);
    // A name without any Latin letter or digit shrinks to nothing above; the fixed word keeps the
    // id from starting with an underscore.
    if (base.isEmpty())
        base = QStringLiteral("company");
    return base + QLatin1Char('_') + QString::number(m_clock.now().toMSecsSinceEpoch());
}

Json CompanyManager::readRegistryRaw() const
{
    // A missing or damaged file reads as an empty registry. Reading leaves the damaged file where
    // it is; it is moved only when something is about to be written.
    return _parseFile(registryPath()).value_or(_emptyRegistry());
}

void CompanyManager::setAsideUnreadableRegistry() const
{
    const QString path = registryPath();
    if (!QFileInfo::exists(path) || _parseFile(path))
        return;
    // The companies it listed still have their folders; keep the damaged file for whoever repairs it.
    QString aside = path + QStringLiteral(".corrupt-") + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite, so a second damaged file within the same second gets the
    // ending "-2", the next one "-3".
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-") + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                QLatin1Char('-') + QString::number(n);
    // Throwing here stops writeRegistryRaw before it would replace the damaged file and lose its
    // contents.
    if (!QFile::rename(path, aside))
        throw std::runtime_error("Could not move the damaged registry aside to " + _utf8(aside));
}

void CompanyManager::writeRegistryRaw(const Json &registry, bool compact) const
{
    setAsideUnreadableRegistry();
    const std::string text = compact ? registry.dump() : registry.dump(2);
    // QSaveFile writes to a temporary file and puts it in place only on commit. When any step
    // fails, the previous registry stays as it was.
    QSaveFile file(registryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        throw std::runtime_error("Could not write " + _utf8(registryPath()) + ": " + _utf8(file.errorString()));
}

// The read happens inside the lock, so `change` sees the latest state. If it throws, nothing is
// written. It must not call updateRegistry, directly or through another method, because the mutex
// is not recursive and the lock file is already held.
void CompanyManager::updateRegistry(const std::function<bool(Json &)> &change, bool compact)
{
    // Threads of this process queue on the mutex; other windows on the lock file.
    std::lock_guard guard(m_registryMutex);
    QLockFile lock(registryPath() + QStringLiteral(".lock"));
    // Waiters give up after 15 seconds, while a lock goes stale by age only after 30. A lock taken
    // just as the wait begins thus cannot be broken by that waiter on age alone.
    lock.setStaleLockTime(_registryLockWaitMs * 2);
    if (!lock.tryLock(_registryLockWaitMs))
        throw std::runtime_error(_registryBusy());
    Json registry = readRegistryRaw();
    if (change(registry))
        writeRegistryRaw(registry, compact);
}

void CompanyManager::ensureInitialized()
{
    if (m_initialized)
        return;
    // Testing before locking spares ordinary starts the lock; the callback repeats the test
    // because the answer may have changed during the wait.
    if (!QFileInfo::exists(registryPath())) {
        updateRegistry(
            [this](Json &registry) {
                // Another window may have made it while this one waited for the lock.
                if (QFileInfo::exists(registryPath()))
                    return false;
                registry = _emptyRegistry();
                const QString legacy = QDir(m_documents).filePath(_dbName);
                // Returning true writes the empty registry. From then on the file exists, so
                // adoption is not tried again.
                if (!QFileInfo(legacy).isFile())
                    return true;
                const QString id = newId(QStringLiteral("company"));
                const QString folder = QDir(rootDir()).filePath(id);
                if (!QDir().mkpath(folder))
                    throw std::runtime_error("Could not create the folder " + _utf8(folder));
                const QString copy = QDir(folder).filePath(_dbName);
                // The old database is copied, not moved, and stays in place. A failed copy throws
                // before the registry is written, so the next start tries again under a new id.
                _copyFile(legacy, copy);
                // In write-ahead mode, committed data may still sit in the -wal file; a copy of
                // the main file alone could lack the latest entries.
                for (const char *ending : {"-wal", "-shm"}) {
                    if (QFileInfo::exists(legacy + QLatin1String(ending)))
                        _copyFile(legacy + QLatin1String(ending), copy + QLatin1String(ending));
                }
                // Read from the copy, so that the original is not opened.
                const QString name = readLegacyBusinessName(copy).value_or(QStringLiteral("My Company"));
                Json entry = Json::object();
                entry["id"] = _utf8(id);
                entry["name"] = _utf8(name);
                entry["createdAt"] = _utf8(registryTimestamp(m_clock.now()));
                registry["companies"].push_back(std::move(entry));
                return true;
            },
            true);
    }
    removeUnfinishedSplits();
    // Set last: if anything above throws, the next call goes through the whole start again.
    m_initialized = true;
}

void CompanyManager::removeUnfinishedSplits()
{
    QStringList registered;
    const Json registry = readRegistryRaw();
    if (const auto it = registry.find("companies"); it != registry.end() && it->is_array()) {
        for (const Json &element : *it) {
            if (element.is_object())
                registered.append(_text(element, "id").value_or(QString()));
        }
    }
    const QDir root(rootDir());
    // Links are left out, so the recursive removal below starts only from real folders inside
    // Companies.
    for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = root.filePath(id);
        const QString marker = QDir(folder).filePath(kUnfinishedMarker);
        // A folder without the marker is left alone even when the registry does not list it; being
        // unlisted is not enough to be deleted.
        if (!isValidId(id) || !QFileInfo::exists(marker))
            continue;
        // Registered means the split finished all but dropping its mark.
        if (registered.contains(id))
            QFile::remove(marker);
        else if (!CompanyLock::isOpenAnywhere(folder))
            QDir(folder).removeRecursively();
    }
}

QList<CompanyInfo> CompanyManager::listCompanies()
{
    ensureInitialized();
    const Json registry = readRegistryRaw();
    QList<CompanyInfo> companies;
    const auto it = registry.find("companies");
    if (it == registry.end() || !it->is_array())
        return companies;
    for (const Json &element : *it) {
        if (!element.is_object())
            continue;
        const QString id = _text(element, "id").value_or(QString());
        // The id is about to become a path, so an entry with an unusable one is left out of the
        // list. It stays in the registry file.
        if (id.isEmpty() || !isValidId(id))
            continue;
        CompanyInfo info;
        info.id = id;
        const QString name = _text(element, "name").value_or(QString());
        info.name = name.trimmed().isEmpty() ? id : name;
        const QString created = _text(element, "createdAt").value_or(QString());
        // The stored text has no zone and is read as local time, matching what registryTimestamp
        // writes.
        info.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
        if (!info.createdAt.isValid())
            info.createdAt = m_clock.now();
        info.dbPath = dbPathFor(id);
        info.previousCompanyId = _text(element, "previousCompanyId");
        info.fyLabel = _text(element, "fyLabel");
        companies.append(std::move(info));
    }
    // Compares without regard to case. Being stable, the sort keeps "Acme" and "ACME" in registry
    // order instead of letting them swap between listings.
    std::stable_sort(companies.begin(), companies.end(), [](const CompanyInfo &a, const CompanyInfo &b) {
        return a.name.toLower() < b.name.toLower();
    });
    return companies;
}

std::optional<CompanyInfo> CompanyManager::companyToAutoOpen(const QList<CompanyInfo> &companies)
{
    if (companies.isEmpty())
        return std::nullopt;
    // The failedOpening note counts only while its company is in the list; one naming a deleted
    // company changes nothing.
    const Json registry = readRegistryRaw();
    // A company whose last opening failed would only fail again at every start; the list lets the user choose.
    if (const auto failed = _text(registry, "failedOpening");
        failed && std::any_of(companies.begin(), companies.end(), [&](const CompanyInfo &c) { return c.id == *failed; }))
        return std::nullopt;
    // A lone company opens even without a lastActive. With two or more, a lastActive that is
    // missing or matches none of them gives none.
    if (companies.size() == 1)
        return companies.first();
    const auto lastActive = _text(registry, "lastActive");
    if (!lastActive)
        return std::nullopt;
    for (const CompanyInfo &company : companies) {
        if (company.id == *lastActive)
            return company;
    }
    return std::nullopt;
}

void CompanyManager::markLastActive(const QString &id)
{
    updateRegistry([&id](Json &registry) {
        registry["lastActive"] = _utf8(id);
        registry.erase("failedOpening");
        return true;
    });
}

void CompanyManager::markOpeningFailed(const QString &id)
{
    updateRegistry([&id](Json &registry) {
        // A lastActive naming another company is kept, but companyToAutoOpen looks at
        // failedOpening first, so it has no effect until markLastActive clears the note.
        if (_text(registry, "lastActive") == id)
            registry["lastActive"] = nullptr;
        registry["failedOpening"] = _utf8(id);
        return true;
    });
}

CompanyInfo CompanyManager::createCompany(const QString &name)
{
    // The database file is made and tried before the entry is written, so a company whose files
    // could not be made is never listed. The null pointer means no marker and no lock.
    CompanyInfo info = makeCompanyFiles(name, nullptr);
    addToRegistry(info);
    return info;
}

CompanyInfo CompanyManager::makeCompanyFiles(const QString &name, std::unique_ptr<CompanyLock> *unfinished)
{
    ensureInitialized();
    // Control and format characters never reach the registry (they would break the list and the title bar).
    const QString cleaned = cleanName(name);
    const QString id = newId(cleaned);
    const QString folder = QDir(rootDir()).filePath(id);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create the folder " + _utf8(folder));
    const QString dbPath = QDir(folder).filePath(_dbName);
    try {
        if (unfinished) {
            // Held before the mark is made, so that another window's start never removes a split still running.
            *unfinished = std::make_unique<CompanyLock>(folder);
            QFile marker(QDir(folder).filePath(kUnfinishedMarker));
            if (!marker.open(QIODevice::WriteOnly))
                throw std::runtime_error("Could not mark the new company's folder " + _utf8(folder));
        }
        auto database = AppDatabase::open(dbPath);
        try {
            // Running one statement lets a database that cannot answer fail here, before any entry
            // points to it.
            database->runSync([](sql::Executor &ex) { ex.scalar("SELECT 1"); });
        } catch (...) {
            database->close();
            throw;
        }
        database->close();
    } catch (...) {
        // Only a split's folder is removed. Resetting the lock first releases the folder, and also
        // tells the handler in splitFinancialYear that nothing is left for it to clear.
        if (unfinished) {
            unfinished->reset();
            QDir(folder).removeRecursively();
        }
        throw;
    }

    CompanyInfo info;
    info.id = id;
    info.name = cleaned.isEmpty() ? id : cleaned;
    info.createdAt = m_clock.now();
    info.dbPath = dbPath;
    return info;
}

void CompanyManager::addToRegistry(const CompanyInfo &info)
{
    updateRegistry([&info](Json &registry) {
        // A missing or null companies member is accepted on reading, so it is turned into an array
        // before the push.
        if (!registry.contains("companies") || !registry["companies"].is_array())
            registry["companies"] = Json::array();
        Json entry = Json::object();
        entry["id"] = _utf8(info.id);
        entry["name"] = _utf8(info.name);
        entry["createdAt"] = _utf8(registryTimestamp(info.createdAt));
        // The link members are left out, not stored as null, for a company that did not come from
        // a split.
        if (info.previousCompanyId)
            entry["previousCompanyId"] = _utf8(*info.previousCompanyId);
        if (info.fyLabel)
            entry["fyLabel"] = _utf8(*info.fyLabel);
        registry["companies"].push_back(std::move(entry));
        return true;
    });
}

SplitNotStartedError::SplitNotStartedError()
    : std::runtime_error("Could not save a backup first — the split was not started.")
{
}

FinancialYearSplitResult CompanyManager::splitFinancialYear(const QString &fyLabel, bool restartNumbering,
                                                            const CompanyInfo &oldCompany, const QDateTime &splitDate)
{
    // A copy of the old book first: the split reads that copy, a snapshot no other window changes meanwhile,
    // and it stays in the old company's backups.
    QString snapshot;
    {
        // The live book is open only while the copy is made. Any error inside the try, whatever
        // its type, leaves as SplitNotStartedError, after the connection has been closed.
        auto live = AppDatabase::open(oldCompany.dbPath);
        try {
            BackupService backups(oldCompany, m_clock);
            QFuture<std::optional<QString>> copy = backups.createBackup(*live, QStringLiteral("manual"));
            // Blocks until the copy is finished and rethrows its exception here. None means that
            // the old company's file does not exist, which also ends the split.
            const std::optional<QString> file = copy.result();
            if (!file)
                throw SplitNotStartedError();
            snapshot = *file;
        } catch (...) {
            live->close();
            throw SplitNotStartedError();
        }
        live->close();
    }

    // Holds the carried figures in memory, so the snapshot is closed before the new company's
    // files are made.
    FinancialYearCarry carry;
    {
        auto source = AppDatabase::open(snapshot);
        try {
            carry = source->runSync(
                [&source, splitDate](sql::Executor &ex) { return readFinancialYearCarry(ex, *source, splitDate); });
        } catch (...) {
            source->close();
            throw;
        }
        source->close();
    }

    // For "Acme" and the label "2024-25" this gives "Acme (2024-25)".
    const QString name = oldCompany.name + QStringLiteral(" (") + fyLabel + QLatin1Char(')');
    // Declared outside the try so that the handler can reach it, and held until the function
    // returns. The folder thus stays locked through registration and the removal of its marker.
    std::unique_ptr<CompanyLock> unfinished;
    CompanyInfo created;
    try {
        created = makeCompanyFiles(name, &unfinished);
        if (m_splitStepHook)
            m_splitStepHook("created");
        FinancialYearSplitSummary summary;
        {
            auto target = AppDatabase::open(created.dbPath);
            try {
                summary = target->runSync([&target, &carry, restartNumbering](sql::Executor &ex) {
                    return writeFinancialYearCarry(ex, *target, carry, restartNumbering);
                });
            } catch (...) {
                target->close();
                throw;
            }
            target->close();
        }
        if (m_splitStepHook)
            m_splitStepHook("filled");
        // Inspected only after the target has been closed, so the check concerns the finished file
        // on disk. It must be readable, undamaged and at the current schema version before it may
        // be registered.
        const sql::FileInspection found = sql::inspectDatabaseFile(created.dbPath);
        if (!found.readable || !found.intact || found.userVersion != AppDatabase::kSchemaVersion)
            throw std::runtime_error("The new company's file did not read back whole.");
        if (m_splitStepHook)
            m_splitStepHook("checked");
        created.previousCompanyId = oldCompany.id;
        created.fyLabel = fyLabel;
        // One write lists the new book already linked; until then no list shows it.
        addToRegistry(created);
        // The result can be ignored: if the marker stays, the next start finds the company
        // registered and drops only the marker.
        QFile::remove(QDir(QFileInfo(created.dbPath).path()).filePath(kUnfinishedMarker));
        return {created, summary};
    } catch (...) {
        // Nothing of a failed split stays behind; a split that dies here is cleared at the next start.
        if (unfinished) {
            const QString folder = QFileInfo(created.dbPath).path();
            // The path is taken before the lock is released, and the lock is released before the
            // folder is deleted. An empty id means no folder was handed back, so there is nothing
            // to delete; the marker must still be there as proof that the folder is an unfinished
            // split's.
            unfinished.reset();
            if (!created.id.isEmpty() && QFileInfo::exists(QDir(folder).filePath(kUnfinishedMarker)))
                QDir(folder).removeRecursively();
        }
        throw;
    }
}

void CompanyManager::renameCompany(const QString &id, const QString &name)
{
    const QString cleaned = cleanName(name);
    // Falls back to the id when cleaning leaves nothing, as creation does, so a company never ends
    // up with an empty name.
    const QString stored = cleaned.isEmpty() ? id : cleaned;
    // Only the displayed name changes; the id, folder and database path stay. An unknown id alters
    // no entry, though the registry is still written.
    updateRegistry([&](Json &registry) {
        const auto it = registry.find("companies");
        if (it != registry.end() && it->is_array()) {
            for (Json &element : *it) {
                if (element.is_object() && _text(element, "id") == id)
                    element["name"] = _utf8(stored);
            }
        }
        return true;
    });
}

std::optional<QString> CompanyManager::deleteCompany(const CompanyInfo &company)
{
    // The id leads to a folder that is deleted with all its contents, so it is checked before any
    // path is built from it.
    if (!isValidId(company.id))
        throw std::invalid_argument("Not a company id: " + _utf8(company.id));
    // Canonical, because the folder's own resolved path is compared with it below; the two would
    // differ if Documents were itself reached through a link.
    const QString root = QDir(rootDir()).canonicalPath();
    const QString folder = QDir(rootDir()).filePath(company.id);
    const QString refusal =
        QStringLiteral("Close every window open on \"%1\" first, then try again.").arg(clipForMessage(company.name));

    // When the folder is already gone, only the registry is tidied, so an entry whose files have
    // vanished can still be deleted.
    if (QFileInfo(folder).isDir()) {
        const QFileInfo info(folder);
        // Only ever a real folder directly inside Companies, never a link out of it.
        if (info.isSymLink() || QFileInfo(info.canonicalFilePath()).absolutePath() != root)
            throw std::invalid_argument("Not a company folder: " + _utf8(folder));
        if (CompanyLock::isOpenAnywhere(folder))
            return refusal;
        // The database goes first so that a file the system refuses to remove stops the rest.
        for (const QString &name : {_dbName, _dbName + QStringLiteral("-wal"), _dbName + QStringLiteral("-shm")}) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo::exists(path) && !QFile::remove(path))
                return refusal;
        }
        // A refusal here or above leaves the entry in the registry, so the company stays listed
        // and deletion can be tried again.
        if (!QDir(folder).removeRecursively())
            return refusal;
    }

    updateRegistry([&company](Json &registry) {
        const auto it = registry.find("companies");
        if (it != registry.end() && it->is_array()) {
            Json kept = Json::array();
            for (Json &element : *it) {
                // Entries are moved into a new array that then replaces the old one; those that
                // are not objects are kept as well.
                if (!(element.is_object() && _text(element, "id") == company.id))
                    kept.push_back(std::move(element));
            }
            *it = std::move(kept);
        }
        // Without this, lastActive would go on naming a company that no longer exists.
        if (_text(registry, "lastActive") == company.id)
            registry["lastActive"] = nullptr;
        return true;
    });
    return std::nullopt;
}

std::optional<QString> CompanyManager::readLegacyBusinessName(const QString &file)
{
    // The outer handler covers a file that cannot be opened; the inner one exists so that a failed
    // read still closes the database. Both give none.
    try {
        auto database = AppDatabase::open(file);
        std::optional<QString> stored;
        try {
            stored = database->runSync(
                [&](sql::Executor &ex) { return readSetting(ex, *database, QStringLiteral("business_name")); });
        } catch (...) {
            database->close();
            return std::nullopt;
        }
        database->close();
        // A blank name counts as none, which lets the caller fall back to "My Company".
        if (!stored || stored->trimmed().isEmpty())
            return std::nullopt;
        return stored->trimmed();
    } catch (...) {
        return std::nullopt;
    }
}

bool launchNewWindow(ProcessLauncher &launcher, const std::optional<QString> &id)
{
    QStringList arguments;
    // Without an id no argument is passed, and the new window makes its own start-up choice.
    if (id)
        arguments << QStringLiteral("--company=") + *id;
    return launcher.startDetached(QCoreApplication::applicationFilePath(), arguments);
}

QString registryTimestamp(const QDateTime &time)
{
    // Five past nine and 7 milliseconds ends in "09:05:00.007"; the zeros are written out even for
    // a whole second.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
