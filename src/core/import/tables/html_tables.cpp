#include "core/import/tables/html_tables.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"

#include <algorithm>

namespace {

// A span's columns past this are not unfolded: no sheet holds more (kMaxWorkbookColumns).
constexpr int kMaxSpan = 16384;

bool _startsWithAt(QStringView text, qsizetype at, QStringView word)
{
    return at + word.size() <= text.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

qsizetype _indexOf(QStringView text, QStringView word, qsizetype from)
{
    return text.indexOf(word, from, Qt::CaseInsensitive);
}

// The end of a tag that starts at `at` (its "<"): the ">" that closes it, outside quoted attribute values; the
// text's end when there is none.
qsizetype _tagEnd(QStringView text, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // A quote opens a value only after "=", as attributes write them.
            qsizetype k = i - 1;
            while (k > at && isImportSpace(text[k]))
                --k;
            if (text[k] == u'=')
                quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return text.size();
}

// A character reference's character ("&amp;", "&#8377;", "&#x20B9;"), the reference's length in `length`; none for
// an ampersand that starts no reference known here.
std::optional<QString> _reference(QStringView text, qsizetype at, qsizetype &length)
{
    // The longest reference known here is ten characters: no search runs further.
    const qsizetype semicolon = text.sliced(at, std::min<qsizetype>(12, text.size() - at)).indexOf(u';');
    if (semicolon < 0)
        return std::nullopt;
    const QStringView name = text.sliced(at + 1, semicolon - 1);
    length = semicolon + 1;
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        const char32_t both[] = {char32_t(code)};
        return QString::fromUcs4(both, 1);
    }
    static const std::pair<const char16_t *, char16_t> named[] = {
        {u"amp", u'&'},        {u"lt", u'<'},         {u"gt", u'>'},         {u"quot", u'"'},
        {u"apos", u'\''},      {u"nbsp", u'\u00A0'},  {u"ndash", u'\u2013'}, {u"mdash", u'\u2014'},
        {u"rsquo", u'\u2019'}, {u"lsquo", u'\u2018'}, {u"copy", u'\u00A9'},
    };
    for (const auto &[word, character] : named) {
        if (name.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return QString(QChar(character));
    }
    return std::nullopt;
}

// One table being read: the row and the cell open in it.
struct OpenTable
{
    qsizetype index = 0; // its place among the page's tables, in the order they open
    QStringList row{};
    bool rowOpen = false;
    QString cell{};
    bool cellOpen = false;
    int span = 1;
    bool space = false; // white space waits to be written before the cell's next text
};

// A cell's text as the page shows it: each of its lines trimmed, empty lines dropped.
QString _cellText(const QString &raw)
{
    QStringList lines;
    for (const QString &line : raw.split(u'\n')) {
        const QString kept = trimImportText(line);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    return cutImportedText(lines.join(u'\n'), kMaxImportedCell);
}

class HtmlTableReader
{
public:
    HtmlTableReader(QStringView text, qint64 &budget) : m_text(text), m_budget(budget) {}

    QList<QList<QStringList>> read()
    {
        qsizetype i = 0;
        int steps = 0;
        while (i < m_text.size() && m_budget >= 0) {
            if ((++steps & 0x3FF) == 0)
                checkImportCancelled();
            if (m_text[i] != u'<') {
                i = text(i);
                continue;
            }
            if (_startsWithAt(m_text, i, u"<!--")) {
                const qsizetype end = m_text.indexOf(u"-->", i + 4);
                i = end < 0 ? m_text.size() : end + 3;
                continue;
            }
            const qsizetype end = _tagEnd(m_text, i);
            tag(m_text.sliced(i + 1, std::max<qsizetype>(0, end - i - 1)));
            i = end + 1;
            if (m_skipTo.isEmpty())
                continue;
            // The text of a script or a style is none of the page's.
            const qsizetype close = _indexOf(m_text, m_skipTo, i);
            i = close < 0 ? m_text.size() : close;
            m_skipTo.clear();
        }
        while (!m_open.isEmpty())
            closeTable();
        QList<QList<QStringList>> out;
        for (QList<QStringList> &rows : m_tables) {
            if (!rows.isEmpty())
                out.append(std::move(rows));
        }
        return out;
    }

private:
    // Plain text from `at` to the next tag, into the open cell; gives where the tag starts.
    qsizetype text(qsizetype at)
    {
        qsizetype end = m_text.indexOf(u'<', at);
        if (end < 0)
            end = m_text.size();
        if (m_open.isEmpty() || !m_open.last().cellOpen)
            return end;
        OpenTable &t = m_open.last();
        for (qsizetype i = at; i < end; ++i) {
            QChar c = m_text[i];
            QString piece;
            if (c == u'&') {
                qsizetype length = 1;
                if (const std::optional<QString> character = _reference(m_text, i, length)) {
                    piece = *character;
                    i += length - 1;
                } else {
                    piece = c;
                }
            } else {
                piece = c;
            }
            if (piece.size() == 1 && isImportSpace(piece[0])) {
                t.space = true;
                continue;
            }
            if (t.cell.size() > 2 * kMaxImportedCell)
                continue;
            if (t.space && !t.cell.isEmpty() && !t.cell.endsWith(u'\n'))
                t.cell += u' ';
            t.space = false;
            t.cell += piece;
        }
        return end;
    }

    void tag(QStringView inner)
    {
        const bool closing = inner.startsWith(u'/');
        qsizetype start = closing ? 1 : 0;
        qsizetype nameEnd = start;
        while (nameEnd < inner.size() && (inner[nameEnd].isLetterOrNumber() || inner[nameEnd] == u':'))
            ++nameEnd;
        const QString name = inner.sliced(start, nameEnd - start).toString().toLower();
        if (name == u"script" || name == u"style") {
            if (!closing)
                m_skipTo = QStringLiteral("</") + name;
            return;
        }
        if (name == u"table") {
            if (closing) {
                if (!m_open.isEmpty())
                    closeTable();
            } else {
                OpenTable table;
                table.index = m_tables.size();
                m_open.append(std::move(table));
                m_tables.append(QList<QStringList>());
            }
            return;
        }
        if (m_open.isEmpty())
            return;
        OpenTable &t = m_open.last();
        if (name == u"tr") {
            closeRow(t);
            if (!closing)
                t.rowOpen = true;
        } else if (name == u"td" || name == u"th") {
            closeCell(t);
            if (closing)
                return;
            t.rowOpen = true;
            t.cellOpen = true;
            t.span = std::clamp(spanOf(inner.sliced(nameEnd)), 1, kMaxSpan);
        } else if (t.cellOpen && (name == u"br" || name == u"p" || name == u"div" || name == u"li")) {
            if (!t.cell.isEmpty() && !t.cell.endsWith(u'\n'))
                t.cell += u'\n';
            t.space = false;
        }
    }

    static int spanOf(QStringView attributes)
    {
        const qsizetype at = _indexOf(attributes, u"colspan", 0);
        if (at < 0)
            return 1;
        qsizetype i = at + 7;
        while (i < attributes.size() && (isImportSpace(attributes[i]) || attributes[i] == u'=' ||
                                         attributes[i] == u'"' || attributes[i] == u'\''))
            ++i;
        qsizetype end = i;
        while (end < attributes.size() && attributes[end].isDigit() && end - i < 6)
            ++end;
        return end > i ? attributes.sliced(i, end - i).toInt() : 1;
    }

    void closeCell(OpenTable &t)
    {
        if (!t.cellOpen)
            return;
        t.row.append(_cellText(t.cell));
        for (int k = 1; k < t.span; ++k)
            t.row.append(QString());
        m_budget -= t.span;
        t.cell.clear();
        t.cellOpen = false;
        t.space = false;
        t.span = 1;
    }

    void closeRow(OpenTable &t)
    {
        closeCell(t);
        if (t.rowOpen)
            m_tables[t.index].append(std::move(t.row));
        t.row = QStringList();
        t.rowOpen = false;
    }

    void closeTable()
    {
        closeRow(m_open.last());
        m_open.removeLast();
    }

    QStringView m_text;
    qint64 &m_budget;
    QList<OpenTable> m_open;            // the tables open, the innermost last
    QList<QList<QStringList>> m_tables; // every table's rows, in the order they open
    QString m_skipTo;
};

} // namespace

bool looksLikeHtmlTable(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isImportSpace(text[i]))
        ++i;
    if (i >= text.size() || text[i] != u'<')
        return false;
    return _indexOf(text, u"<table", i) >= 0;
}

QList<QList<QStringList>> readHtmlTables(QStringView text, qint64 &cellBudget)
{
    return HtmlTableReader(text, cellBudget).read();
}
