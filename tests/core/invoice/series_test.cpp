/*
 * Checks the list of numbering series that is kept as JSON text and edited in memory. Text is
 * decoded to a vector, the vector is changed by allocating, inserting, updating or removing, and
 * it can then be encoded again. Decoding is all or nothing, so one bad element yields an empty
 * list. Series are found by id, and the tests cover repeated ids because the operations treat them
 * differently.
 */
#include "core/invoice/series.h"

#include <gtest/gtest.h>

namespace series_test {

namespace {

// The active flag is left at its default, which the encoded text below shows to be true.
InvoiceSeries series(const QString &id, const QString &prefix, std::int64_t nextNumber,
                     const QString &voucherType = QStringLiteral("sale"))
{
    InvoiceSeries s;
    s.id = id;
    s.name = QStringLiteral("Counter ") + id;
    s.prefix = prefix;
    s.nextNumber = nextNumber;
    s.voucherType = voucherType;
    return s;
}

TEST(InvoiceSeries, EncodesCompactlyWithKeysInStoredOrder)
{
    InvoiceSeries counter = series(QStringLiteral("1718000000000001"), QStringLiteral("A"), 7);
    // The quotation marks must be escaped in the JSON, while the dash and the rupee sign are
    // written as themselves.
    counter.name = QString::fromUtf8("Shop \"2\" — ₹");
    const QString text = encodeInvoiceSeries({counter, series(QStringLiteral("2"), QString(), 1, "purchase")});
    // The whole text is compared because member order counts: id comes first and voucherType last.
    // A QJsonObject would sort the keys by name and fail here.
    EXPECT_EQ(text, QString::fromUtf8("[{\"id\":\"1718000000000001\",\"name\":\"Shop \\\"2\\\" — ₹\",\"prefix\":\"A\","
                                      "\"nextNumber\":7,\"active\":true,\"voucherType\":\"sale\"},"
                                      "{\"id\":\"2\",\"name\":\"Counter 2\",\"prefix\":\"\",\"nextNumber\":1,"
                                      "\"active\":true,\"voucherType\":\"purchase\"}]"));
    EXPECT_EQ(decodeInvoiceSeries(text), (std::vector<InvoiceSeries>{counter, series("2", "", 1, "purchase")}));
    EXPECT_EQ(encodeInvoiceSeries({}), QStringLiteral("[]"));
}

TEST(InvoiceSeries, DecodesMissingMembersToDefaults)
{
    // Space around the array is accepted and members may come in any order. A null name reads like
    // a missing one, and 12.7 is cut to 12, not rounded to 13.
    const std::vector<InvoiceSeries> list = decodeInvoiceSeries(
        QStringLiteral("  [{\"id\":\"9\"},{\"voucherType\":\"grn\",\"id\":\"10\",\"nextNumber\":12.7,"
                       "\"active\":false,\"prefix\":\"G\",\"name\":null}]\n"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, QStringLiteral("9"));
    EXPECT_EQ(list[0].name, QString());
    EXPECT_EQ(list[0].prefix, QString());
    EXPECT_EQ(list[0].nextNumber, 1);
    EXPECT_TRUE(list[0].active);
    EXPECT_EQ(list[0].voucherType, QStringLiteral("sale"));
    EXPECT_EQ(list[1].nextNumber, 12);
    EXPECT_FALSE(list[1].active);
    EXPECT_EQ(list[1].voucherType, QStringLiteral("grn"));
    EXPECT_EQ(list[1].prefix, QStringLiteral("G"));
}

TEST(InvoiceSeries, AnyMalformedElementLosesTheWholeList)
{
    // Wrong types are rejected, not converted: a numeric id, a number in quotes or 1 for a flag
    // each spoil the list. In the fifth text the first element is good but is lost with its
    // neighbour. The last two numbers are valid JSON but exceed a signed 64-bit integer.
    const char *texts[] = {
        "",
        "   ",
        "not json",
        "{\"id\":\"1\"}",
        "[{\"id\":\"1\"},{\"name\":\"no id\"}]",
        "[{\"id\":\"1\"},3]",
        "[{\"id\":1}]",
        "[{\"id\":\"1\",\"nextNumber\":\"7\"}]",
        "[{\"id\":\"1\",\"active\":1}]",
        "[{\"id\":\"1\",\"prefix\":5}]",
        "[{\"id\":\"1\",\"voucherType\":[]}]",
        "[{\"id\":\"1\",\"nextNumber\":1e300}]",
        "[{\"id\":\"1\",\"nextNumber\":18446744073709551615}]",
    };
    for (const char *text : texts)
        EXPECT_TRUE(decodeInvoiceSeries(QString::fromUtf8(text)).empty()) << text;
    EXPECT_TRUE(decodeInvoiceSeries(std::nullopt).empty());
}

TEST(InvoiceSeries, FormatAndCopy)
{
    EXPECT_EQ(series("1", "", 1).format(7), QStringLiteral("7"));
    EXPECT_EQ(series("1", "A", 1).format(7), QStringLiteral("A-7"));

    InvoiceSeries original = series("1", "A", 3);
    original.active = false;
    // The arguments are next number, name and prefix. An absent one keeps the original's value,
    // and the inactive flag is carried over too.
    const InvoiceSeries copy = original.copyWith(10, std::nullopt, QStringLiteral("B"));
    EXPECT_EQ(copy.id, original.id);
    EXPECT_FALSE(copy.active);
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.prefix, QStringLiteral("B"));
    EXPECT_EQ(copy.nextNumber, 10);
    EXPECT_EQ(copy.voucherType, original.voucherType);
}

TEST(InvoiceSeries, AllocationAdvancesOnlyTheFirstMatchingSeries)
{
    // Two series share the id 2, so the test can tell whether the second one is touched.
    std::vector<InvoiceSeries> list{series("1", "A", 3), series("2", "B", 7), series("2", "C", 50)};
    // The stored number is handed out and the one after it is stored: 7, then 8, leaving 9.
    EXPECT_EQ(allocateSeriesNumber(list, QStringLiteral("2")), 7);
    EXPECT_EQ(allocateSeriesNumber(list, QStringLiteral("2")), 8);
    EXPECT_EQ(list[1].nextNumber, 9);
    EXPECT_EQ(list[1].prefix, QStringLiteral("B"));
    EXPECT_EQ(list[0].nextNumber, 3);
    EXPECT_EQ(list[2].nextNumber, 50);

    const std::vector<InvoiceSeries> before = list;
    EXPECT_EQ(allocateSeriesNumber(list, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(list, before);

    std::vector<InvoiceSeries> empty;
    EXPECT_EQ(allocateSeriesNumber(empty, QStringLiteral("1")), std::nullopt);

    // At the largest value there is no following number to store, so none is handed out and the
    // counter stays put instead of wrapping.
    std::vector<InvoiceSeries> full{series("1", "A", std::numeric_limits<std::int64_t>::max())};
    EXPECT_EQ(allocateSeriesNumber(full, QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(full[0].nextNumber, std::numeric_limits<std::int64_t>::max());
}

TEST(InvoiceSeries, UpsertChangesInPlaceOrAppendsWithAFreshId)
{
    std::vector<InvoiceSeries> list{series("1", "A", 3)};
    list[0].active = false;

    // The id is found, so the 555 offered for a fresh id goes unused. The series keeps its place
    // and its inactive flag.
    EXPECT_EQ(upsertSeries(list, QStringLiteral("1"), "Main", 20, "M", "sales_return", 555), QStringLiteral("1"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (InvoiceSeries{"1", "Main", "M", 20, false, "sales_return"}));

    // An id that is not in the list is not reused: the new series takes its id from the last
    // argument, not "gone".
    EXPECT_EQ(upsertSeries(list, QStringLiteral("gone"), "Second", 1, "S", "sale", 1718000000000001),
              QStringLiteral("1718000000000001"));
    // The same seed is offered again, but that id is now taken, so it moves up by one to stay
    // unique.
    EXPECT_EQ(upsertSeries(list, std::nullopt, "Third", 5, "T", "purchase", 1718000000000001),
              QStringLiteral("1718000000000002"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], (InvoiceSeries{"1718000000000001", "Second", "S", 1, true, "sale"}));
    EXPECT_EQ(list[2], (InvoiceSeries{"1718000000000002", "Third", "T", 5, true, "purchase"}));
}

TEST(InvoiceSeries, RemoveTakesEverySeriesWithTheId)
{
    std::vector<InvoiceSeries> list{series("1", "A", 3), series("2", "B", 7), series("1", "C", 9)};
    // Both series with this id go, whereas allocation stops at the first match.
    removeSeries(list, QStringLiteral("1"));
    EXPECT_EQ(list, (std::vector<InvoiceSeries>{series("2", "B", 7)}));
    removeSeries(list, QStringLiteral("missing"));
    EXPECT_EQ(list.size(), 1u);
}

} // namespace

} // namespace series_test
