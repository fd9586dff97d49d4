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
