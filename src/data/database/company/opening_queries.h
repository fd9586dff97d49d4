/*
 * Supplies the settings, posting and future types that opening a company's books needs.
 */
#pragma once

#include "core/settings/settings_map.h"
#include "data/database/posting/posting_queries_worker.h"

#include <QFuture>
#include <QStringList>

class AppDatabase;
