#pragma once

#include "core/company/company_info.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

class Clock;
class ProcessLauncher;

// Owns the Companies folder under the Documents folder and its registry file companies.json: adopts an
// earlier single-company installation on the first run, lists, creates, renames and deletes companies and
// records the last active one. The registry is read afresh by every operation and written whole, atomically,
// keeping members it does not know. One per process; it never holds a company database open for long.
class CompanyManager
{
public:
    CompanyManager(QString documentsFolder, const Clock &clock);

    void ensureInitialized();
    QList<CompanyInfo> listCompanies();
    std::optional<CompanyInfo> companyToAutoOpen(const QList<CompanyInfo> &companies);
    void markLastActive(const QString &id);
    CompanyInfo createCompany(const QString &name);
    void renameCompany(const QString &id, const QString &name);
    // Nothing on success, or the sentence to show when a window still has the company open.
    std::optional<QString> deleteCompany(const CompanyInfo &company);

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

private:
    nlohmann::ordered_json readRegistryRaw() const;
    void writeRegistryRaw(const nlohmann::ordered_json &registry, bool compact = false) const;
    void setAsideUnreadableRegistry() const;

    QString m_documents;
    const Clock &m_clock;
    std::atomic<bool> m_initialized{false};
};

// Starts another window of this program on the company `id` (or on the start-up choice without one).
bool launchNewWindow(ProcessLauncher &launcher, const std::optional<QString> &id);

// The registry's time stamps: local time without zone, always with milliseconds.
QString registryTimestamp(const QDateTime &time);
