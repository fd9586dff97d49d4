#pragma once

#include "app/app_actions.h"
#include "app/company_scope.h"
#include "core/company/company_info.h"
#include "core/platform/clock.h"
#include "core/platform/process_launcher.h"
#include "services/company/company_manager.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The computer's clock, or a fixed moment (a benchmark whose screens open on the periods of the generated books).
class BenchClock : public Clock
{
public:
    explicit BenchClock(std::optional<QDateTime> fixed) : m_fixed(std::move(fixed)) {}
    QDateTime now() const override { return m_fixed ? *m_fixed : QDateTime::currentDateTime(); }

private:
    std::optional<QDateTime> m_fixed;
};

// A company window's scope over a benchmark's own books file: the screens take its context, as in the program.
// Everything the benchmark reads and writes goes through `scope.database()`, the one connection the screens use.
// Its clock is the computer's unless `now` fixes it.
struct BenchWindow
{
    explicit BenchWindow(const QString &booksPath, std::optional<QDateTime> now = std::nullopt)
        : clock(std::move(now)),
          scope(CompanyInfo{.id = QStringLiteral("bench"), .name = QStringLiteral("Bench"), .dbPath = booksPath},
                AppActions{[](const std::optional<CompanyInfo> &) {}, [] {}, {}}, CompanyPlatform{manager, launcher, clock})
    {
    }

    QTemporaryDir documents;
    BenchClock clock;
    QtProcessLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyScope scope;
};
