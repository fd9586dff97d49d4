/*
 * Turns the fuzzer's raw input into a QByteArray and holds the grids the readers return to shared
 * cell rules. A broken rule prints its place to stderr and aborts, so the fuzzer stops on that
 * input.
 */
#pragma once

#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/pdf/reading_process.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Invariants the readers promise for every input; a broken one is a finding like a crash.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// PDFs are read in the fuzzing process itself, where the sanitizers see the reading.
inline const bool kFuzzReadsInThisProcess = (setReadsInThisProcess(true), true);

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    // The explicit length keeps zero bytes inside the input, and the constructor copies, so the
    // result outlives the fuzzer's buffer.
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline bool isTrimmedCell(const QString &cell)
{
    // The empty test comes first because front() and back() need a character; space between the
    // ends is allowed.
    return cell.isEmpty() || (!isImportSpace(cell.front()) && !isImportSpace(cell.back()));
}

inline void checkRows(const QList<QStringList> &rows)
{
    // No rows, or a row without cells, passes; targets that forbid these check it themselves.
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            FUZZ_CHECK(isTrimmedCell(cell));
            // Counts UTF-16 units, so an emoji takes two; a cell exactly at the limit passes.
            FUZZ_CHECK(cell.size() <= kMaxImportedCell);
        }
    }
}
