#pragma once

#include "core/import/pdf/page_rows.h"

#include <QList>
#include <QString>

// The reading by position of a PDF's text, page by page as the pages arrive: each page's rows of print
// (page_rows.h) top first, each left to right, its words a space apart and its cells two, every line kept up to
// the longest (kMaxImportedCell) and then cut with "…". Tidied when taken: runs of spaces and tabs as one space,
// or as two where there were two or more, control characters as spaces, lines trimmed, no leading blank line,
// runs of blank lines as one, no blank lines at the end.
class PdfTextByPosition
{
public:
    void addPage(const QList<PositionedWord> &words);
    QString take();

private:
    void append(const QString &piece);
    void breakLine();

    QString m_text;
    qsizetype m_line = 0;
    bool m_cut = false;
};
