#pragma once

#include "core/company/company_info.h"
#include "data/database/company/year_split_queries.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <optional>

class Clock;
class CompanyLock;
class ProcessLauncher;

// A year split that stopped before creating anything: the backup of the old book could not be made.
class SplitNotStartedError : public std::runtime_error
{
public:
    SplitNotStartedError();
};

struct FinancialYearSplitResult
{
    CompanyInfo company;
    FinancialYearSplitSummary summary;
};

// Owns the Companies folder under the Documents folder and its registry file companies.json: adopts an
// earlier single-company installation on the first run, lists, creates, renames and deletes companies and
// records the last active one. The registry is read afresh by every operation and written whole, atomically,
// keeping members it does not know. Every read-change-write of the registry holds one lock, within the process
// (any thread) and across the program's windows, so two changes never lose one another. One per process; it
// never holds a company database open for long.
class CompanyManager
{
public:
    CompanyManager(QString documentsFolder, const Clock &clock);

    void ensureInitialized();
    QList<CompanyInfo> listCompanies();
    std::optional<CompanyInfo> companyToAutoOpen(const QList<CompanyInfo> &companies);
    // Records the company as last active and clears a failed opening noted for any company.
    void markLastActive(const QString &id);
    // Notes that opening `id` failed: the next start shows the company list instead of opening it again by
    // itself (a company named on the command line still opens).
    void markOpeningFailed(const QString &id);
    CompanyInfo createCompany(const QString &name);
    void renameCompany(const QString &id, const QString &name);
    // Nothing on success, or the sentence to show when a window still has the company open.
    std::optional<QString> deleteCompany(const CompanyInfo &company);

    // Starts a new financial year as a company of its own, named "<old name> (<fyLabel>)": first a manual
    // backup of the old book (SplitNotStartedError when it cannot be made, nothing created); the old book is
    // then read from that copy, never written; the new book is filled in one transaction in a folder marked
    // unfinished, checked, and only then registered, with its link to the old one, in one registry write. On
    // any failure before that the new folder is removed again and the error passed on; a split that died
    // leaves a marked folder that the next start removes. Blocking: run it off the user-interface thread.
    FinancialYearSplitResult splitFinancialYear(const QString &fyLabel, bool restartNumbering,
                                                const CompanyInfo &oldCompany, const QDateTime &splitDate);
    // Test seam: called with "created" once the new company's folder and file exist, "filled" after its book
    // is written and "checked" after the file has been read back; throwing from it fails the split there.
    void setSplitStepHook(std::function<void(const char *step)> hook) { m_splitStepHook = std::move(hook); }

    QString rootDir() const;
    // The Documents folder the registry lives under (exports go beside it).
    const QString &documentsFolder() const { return m_documents; }
    const Clock &clock() const { return m_clock; }
    QString registryPath() const;
    QString dbPathFor(const QString &id) const;
    QString newId(const QString &name) const;

    static bool isValidId(const QString &id);
    // The business name stored in a company file, or none; never fails.
    static std::optional<QString> readLegacyBusinessName(const QString &file);

    // The marker file of a company folder that a year split has not finished.
    static const QString kUnfinishedMarker;

private:
    // Reads the registry, lets `change` edit it and writes it back when `change` says it changed it, all under
    // the registry lock.
    void updateRegistry(const std::function<bool(nlohmann::ordered_json &)> &change, bool compact = false);
    // A new company's folder and database file, not yet registered.
    // With `unfinished`, the folder is marked as a split's and held by the lock put there.
    CompanyInfo makeCompanyFiles(const QString &name, std::unique_ptr<CompanyLock> *unfinished);
    void addToRegistry(const CompanyInfo &info);
    // Removes what split runs that died left behind: folders still marked unfinished that the registry does
    // not list and no live window holds (a registered one only loses its marker).
    void removeUnfinishedSplits();
    nlohmann::ordered_json readRegistryRaw() const;
    void writeRegistryRaw(const nlohmann::ordered_json &registry, bool compact = false) const;
    void setAsideUnreadableRegistry() const;

    QString m_documents;
    const Clock &m_clock;
    std::atomic<bool> m_initialized{false};
    std::mutex m_registryMutex;
    std::function<void(const char *)> m_splitStepHook;
};

// Starts another window of this program on the company `id` (or on the start-up choice without one).
bool launchNewWindow(ProcessLauncher &launcher, const std::optional<QString> &id);

// The registry's time stamps: local time without zone, always with milliseconds.
QString registryTimestamp(const QDateTime &time);
