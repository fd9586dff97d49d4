#pragma once

#include <QString>

#include <string>

// Where escaped text goes in an XML file. A parser reads a raw carriage return anywhere as a line feed, and
// in an attribute's value it also reads a raw tab or line feed as a space, so those are written as
// character references where they would not come back as written.
enum class XmlPlace { text, attribute };

// Appends `text` as UTF-8 XML: "&", "<", ">", the double quote and the apostrophe as entities, a carriage
// return as "&#13;" (and, in an attribute, a tab and a line feed as "&#9;" and "&#10;"). Only characters that
// XML 1.0 allows are written: a lone surrogate becomes U+FFFD (it has no UTF-8 form), and the controls below
// 32 other than tab, line feed and carriage return are dropped, as are U+FFFE and U+FFFF; the programs that
// read these files (spreadsheets, Tally) refuse the whole file otherwise.
void appendXmlEscaped(std::string &out, const QString &text, XmlPlace place = XmlPlace::text);
