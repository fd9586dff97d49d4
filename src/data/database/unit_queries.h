#pragma once

class AppDatabase;
namespace sql {
class Executor;
}

// Seeds the 27 default units when the company has no unit at all.
void ensureUnits(sql::Executor &ex, const AppDatabase &db);
