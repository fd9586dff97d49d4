#pragma once

#include "core/settings/settings_map.h"

#include <QFuture>
#include <QStringList>

class AppDatabase;

[[nodiscard]] QFuture<QStringList> vouchersLeftOutOfTotals(AppDatabase &db);
