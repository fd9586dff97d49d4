#pragma once

namespace sql {

class Executor;

// Adds the program's own SQL functions to the executor's connection:
//   fold_lower(text): the text lower-cased by Unicode's rules (SQLite's LOWER folds only ASCII letters);
//   NULL stays NULL, numbers are read as their text.
void registerTextFunctions(Executor &ex);

} // namespace sql
