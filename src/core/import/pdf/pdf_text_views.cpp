#include "core/import/pdf/pdf_text_views.h"

#include "core/import/import_limits.h"
#include "core/import/import_text.h"

namespace {

QString _separator(WordGap gap)
{
    switch (gap) {
    case WordGap::none:
        return {};
    case WordGap::word:
        return QStringLiteral(" ");
    case WordGap::cell:
        return QStringLiteral("  ");
    }
    return {};
}

// Runs of spaces and tabs as one space, or as two where there were two or more (a tab counts two), so that
// a line still splits into its cells at double spaces; control characters as spaces, lines trimmed, no
// leading blank line, runs of blank lines as one, no blank lines at the end. Written straight into one text.
QString _tidy(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    bool haveLine = false;
    bool blankPending = false;
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const qsizetype mark = out.size();
        if (haveLine)
            out += blankPending ? QStringLiteral("\n\n") : QStringLiteral("\n");
        const qsizetype contentStart = out.size();
        int blank = 0;
        for (qsizetype i = start; i < end; ++i) {
            char16_t c = text[i].unicode();
            if (c < 0x20 && c != u'\t')
                c = u' ';
            if (c == u' ' || c == u'\t') {
                blank += c == u'\t' ? 2 : 1;
                continue;
            }
            if (out.size() == contentStart && isImportSpace(QChar(c)))
                continue; // white space that opens the line
            if (blank > 0 && out.size() > contentStart)
                out += blank >= 2 ? QStringLiteral("  ") : QStringLiteral(" ");
            blank = 0;
            out += QChar(c);
        }
        while (out.size() > contentStart && isImportSpace(out.back()))
            out.chop(1);
        if (out.size() == contentStart) {
            out.truncate(mark);
            blankPending = haveLine;
        } else {
            haveLine = true;
            blankPending = false;
        }
        if (end >= n)
            break;
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
    return out;
}

} // namespace

void PdfTextByPosition::append(const QString &piece)
{
    if (m_cut || piece.isEmpty())
        return;
    const qsizetype room = kMaxImportedCell - m_line;
    if (piece.size() <= room) {
        m_text += piece;
        m_line += piece.size();
        return;
    }
    if (room > 0) {
        m_text += markCutText(QStringView(piece).first(room), room);
    } else {
        // The line is full: its last character gives way to the mark.
        m_text.chop(m_text.size() >= 2 && m_text.back().isLowSurrogate() ? 2 : 1);
        m_text += QChar(0x2026);
    }
    m_cut = true;
}

void PdfTextByPosition::breakLine()
{
    m_text += u'\n';
    m_line = 0;
    m_cut = false;
}

void PdfTextByPosition::addPage(const QList<PositionedWord> &words)
{
    for (const PageRow &row : pageRows(words)) {
        for (qsizetype k = 0; k < row.words.size(); ++k) {
            if (k > 0)
                append(_separator(row.gaps[k]));
            append(words[row.words[k]].text);
        }
        breakLine();
    }
}

QString PdfTextByPosition::take()
{
    const QString text = _tidy(m_text);
    m_text.clear();
    m_line = 0;
    m_cut = false;
    return text;
}
