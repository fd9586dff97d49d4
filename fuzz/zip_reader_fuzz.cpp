// Fuzzes the ZIP reader: any bytes either list entries, raise ZipFormatException, or raise the reader's
// failure for damaged data. Nothing else may escape, and no entry may be a folder or exceed the caps.
#include "core/import/tables/zip_reader.h"

#include "fuzz_support.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    try {
        const ZipLimits limits;
        qsizetype total = 0;
        for (const ZipEntry &entry : readZip(bytes)) {
            FUZZ_CHECK(!entry.name.endsWith(u'/'));
            FUZZ_CHECK(entry.bytes.size() <= limits.maxEntryBytes);
            total += entry.bytes.size();
        }
        FUZZ_CHECK(total <= limits.maxTotalBytes);
    } catch (const ZipFormatException &e) {
        FUZZ_CHECK(e.message == QStringLiteral("Not a zip file (no end-of-archive record)"));
    } catch (const std::runtime_error &) {
    }
    return 0;
}
