#pragma once

class AppDatabase;

// Whether the company's connection has been closed (a restore swaps the file under a closed connection).
// For screens, which hold the database object without its storage.
bool isDatabaseClosed(AppDatabase &db);
