// Fuzzes the value parsers with arbitrary text: amounts, dates both ways round, GSTINs and spreadsheet
// serials. None raises; what they give back is always a usable value.
#include "core/import/tables/table_reader.h"
#include "core/import/tables/value_parsers.h"

#include "fuzz_support.h"

#include <cmath>
#include <cstring>

namespace {

void checkDate(const std::optional<QDate> &date)
{
    if (date) {
        FUZZ_CHECK(date->isValid());
        FUZZ_CHECK(date->year() >= 1900 && date->year() <= 2200);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));

    const std::optional<double> amount = parseAmount(text);
    if (amount) {
        FUZZ_CHECK(std::isfinite(*amount));
        const std::optional<QDate> serialDate = excelSerialToDate(*amount);
        FUZZ_CHECK(!serialDate || (*amount >= 1 && *amount <= 80000));
    }
    checkDate(parseDateFlexible(text, true));
    checkDate(parseDateFlexible(text, false));

    if (const std::optional<QString> gstin = findGstin(text)) {
        FUZZ_CHECK(gstin->size() == 15);
        FUZZ_CHECK(gstin->at(13) == u'Z');
        FUZZ_CHECK(*gstin == gstin->toUpper());
    }

    if (size >= sizeof(double)) {
        double serial = 0;
        std::memcpy(&serial, data, sizeof serial);
        const std::optional<QDate> date = excelSerialToDate(serial);
        FUZZ_CHECK(!date || (date->year() >= 1899 && date->year() <= 2119));
    }
    return 0;
}
