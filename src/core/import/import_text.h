#pragma once

#include <QString>
#include <QStringView>

// White space as the import readers understand it: the Unicode White_Space characters (no-break space
// included) and the byte-order mark, which spreadsheet exports leave at the start of cells.
inline bool isImportSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

inline QStringView trimmedImportText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isImportSpace(text[begin]))
        ++begin;
    while (end > begin && isImportSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

inline QString trimImportText(const QString &text)
{
    const QStringView view = trimmedImportText(text);
    return view.size() == text.size() ? text : view.toString();
}

// The text unchanged when it has at most maxChars characters (UTF-16 units); otherwise its first
// maxChars - 1 followed by "…", never half of a character outside the basic plane.
QString cutImportedText(const QString &text, qsizetype maxChars);
QString cutImportedText(QStringView text, qsizetype maxChars);
// The same for a text known to have been cut already further back: "…" follows in any case (at most
// maxChars characters in all).
QString markCutText(QStringView text, qsizetype maxChars);
