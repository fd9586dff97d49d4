/*
 * Checks the XML escaper in two ways: against exact expected bytes for element text and for
 * attribute values, and by a round trip through QXmlStreamReader. Both tests go through _escaped,
 * which starts each call with a fresh string because the escaper appends to its argument.
 */
#include "core/export/xml_escape.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace xml_escape_test {

namespace {

std::string _escaped(const QString &text, XmlPlace place)
{
    std::string out;
    appendXmlEscaped(out, text, place);
    return out;
}

TEST(XmlEscape, WritesOnlyWhatXmlCanCarry)
{
    // Tab and line feed stay raw in text but become numeric references in an attribute, where a
    // parser would otherwise normalise them to spaces. A lone surrogate becomes U+FFFD (bytes EF
    // BF BD), while U+FFFE, U+FFFF and controls such as form feed vanish.
    const struct
    {
        QString in;
        std::string text;
        std::string attribute;
    } cases[] = {
        {QString("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {QString("&amp;"), "&amp;amp;", "&amp;amp;"},
        {QString("tab\tlf\ncr\r"), "tab\tlf\ncr&#13;", "tab&#9;lf&#10;cr&#13;"},
        {QString("ff\x0c" "bell\x07nul") + QChar(0) + "end", "ffbellnulend", "ffbellnulend"},
        {QString("x") + QChar(0xD800) + "y" + QChar(0xDC00), "x\xef\xbf\xbdy\xef\xbf\xbd", "x\xef\xbf\xbdy\xef\xbf\xbd"},
        {QString("keep") + QChar(0xFFFE) + QChar(0xFFFF) + QString::fromUtf8("\xf0\x9f\x98\x80"),
         "keep\xf0\x9f\x98\x80", "keep\xf0\x9f\x98\x80"},
        {QString::fromUtf8("\xe2\x82\xb9" "5 \xc3\xa9"), "\xe2\x82\xb9" "5 \xc3\xa9", "\xe2\x82\xb9" "5 \xc3\xa9"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(_escaped(c.in, XmlPlace::text), c.text) << c.text;
        EXPECT_EQ(_escaped(c.in, XmlPlace::attribute), c.attribute) << c.attribute;
    }
}

// What an XML parser reads back is what was written, line breaks and tabs included, in both places.
TEST(XmlEscape, AParserReadsBackTheText)
{
    const QString texts[] = {QString("crlf\r\nlone cr\rlf\nend"), QString("\ttabs\t"), QString(" <&>\"' "),
                             QString("\r")};
    for (const QString &text : texts) {
        const std::string document = "<r a=\"" + _escaped(text, XmlPlace::attribute) + "\">" +
                                     _escaped(text, XmlPlace::text) + "</r>";
        QXmlStreamReader reader(QByteArray::fromStdString(document));
        ASSERT_TRUE(reader.readNextStartElement()) << document;
        // The attribute has to be read first: readElementText moves the reader on to the end tag,
        // where the start tag's attributes are no longer available.
        EXPECT_EQ(reader.attributes().value("a").toString(), text) << document;
        EXPECT_EQ(reader.readElementText(), text) << document;
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    }
}

} // namespace

} // namespace xml_escape_test
