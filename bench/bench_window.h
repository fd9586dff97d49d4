#pragma once

#include "app/app_actions.h"
#include "app/company_scope.h"
#include "core/company/company_info.h"
#include "core/platform/clock.h"
#include "core/platform/process_launcher.h"
#include "services/company/company_manager.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

// A company window's scope over a benchmark's own books file: the screens take its context, as in the program.
// Everything the benchmark reads and writes goes through `scope.database()`, the one connection the screens use.
struct BenchWindow
{
    explicit BenchWindow(const QString &booksPath)
        : scope(CompanyInfo{.id = QStringLiteral("bench"), .name = QStringLiteral("Bench"), .dbPath = booksPath},
                AppActions{[](const std::optional<CompanyInfo> &) {}, [] {}, {}}, CompanyPlatform{manager, launcher, clock})
    {
    }

    QTemporaryDir documents;
    SystemClock clock;
    QtProcessLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyScope scope;
};
