#include "core/import/bills/bill_documents.h"

#include "core/import/import_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace billread {

namespace {

// One row of the table: a document and the words that name it. `withLabel` words name it only right before a
// number or date label ("Delivery Date", "PO No.", "LR Dt."), where alone they are something else.
struct DocumentWords
{
    Document document;
    QRegularExpression words;
    bool withLabel = false;
};

QRegularExpression _re(const char *source)
{
    QRegularExpression re(QString::fromUtf8(source), QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// What follows a document's words when a label belongs to them.
const char *const kLabelAhead = "(?=[\\s.:\\-']*(?:no\\b|number|nbr|#|date|dated|dt\\b))";

QRegularExpression _withLabel(const char *words)
{
    return _re((QStringLiteral("(?:") + QString::fromUtf8(words) + QStringLiteral(")") + QString::fromUtf8(kLabelAhead))
                   .toUtf8()
                   .constData());
}

const std::vector<DocumentWords> &_table()
{
    static const std::vector<DocumentWords> table{
        {Document::citedInvoice,
         _re("\\b(?:against|ref(?:erence)?\\.?|with\\s*reference\\s*to|original|orig\\.?|old|earlier|previous|"
             "cancelled)\\s*(?:(?:our|your|the)\\s+)?(?:tax\\s*)?(?:invoice|inv\\b\\.?|bill\\b)")},
        {Document::creditNote, _re("\\bcredit\\s*(?:note|memo)\\b")},
        {Document::creditNote, _withLabel("\\bc\\.?\\s*n\\b\\.?")},
        {Document::debitNote, _re("\\bdebit\\s*(?:note|memo)\\b")},
        {Document::debitNote, _withLabel("\\bd\\.?\\s*n\\b\\.?")},
        {Document::proforma, _re("\\bp(?:ro|er)[\\s\\-]*forma\\b(?:\\s*invoice\\b)?")},
        {Document::proforma, _withLabel("\\bp\\.?\\s*i\\b\\.?")},
        {Document::quotation, _re("\\b(?:quotation|quote|estimate)\\b")},
        {Document::agreement,
         _re("\\b(?:agreement|contract|lease|licen[cs]e|(?:engagement\\s*|appointment\\s*)?letter|work\\s*order|"
             "tender|m\\.?o\\.?u)\\b")},
        {Document::order, _re("\\b(?:(?:purchase|sales|buyer'?s?|customer'?s?|your)\\s*)?order\\b|\\bindent\\b")},
        {Document::order, _withLabel("\\bp\\.?\\s*o\\b\\.?|\\bs\\.?\\s*o\\b\\.?")},
        {Document::ewayBill, _re("\\be[\\s\\-]*way\\s*bill\\b|\\bewb\\b")},
        {Document::ewayBill, _withLabel("\\be[\\s\\-]*way\\b")},
        {Document::lorryReceipt, _re("\\b(?:lorry|goods)\\s*receipt\\b|\\bconsignment\\s*note\\b|\\bdocket\\b|"
                                     "\\bawb\\b|\\bair\\s*way\\s*bill\\b|"
                                     "\\bbu?ilty\\b|\\bgrn\\b")},
        {Document::lorryReceipt, _withLabel("\\bl\\.?\\s*r\\b\\.?|\\bg\\.?\\s*r\\b\\.?|\\bconsignment\\b")},
        {Document::deliveryNote,
         _re("\\bdelivery\\s*(?:note|challan|memo)\\b|\\bchallan\\b|\\bd(?:i|e)spatch\\s*doc(?:ument)?\\b\\.?")},
        {Document::deliveryNote, _withLabel("\\bdelivery\\b|\\bd\\.?\\s*c\\b\\.?|\\bd(?:i|e)spatch\\b")},
        {Document::acknowledgement, _re("\\birn\\b")},
        {Document::acknowledgement, _withLabel("\\back(?:nowledge?ment)?\\b\\.?")},
        {Document::transport,
         _withLabel("\\b(?:transport(?:er)?|vehicle|truck|shipment|tracking|booking|vessel|flight)\\b")},
        {Document::otherDate,
         _withLabel("\\b(?:due|period|payment|arrival|departure|check[\\s\\-]*(?:in|out)|event|supply|removal|"
                    "expiry|exp|mfg|manufacturing|shipping|return|cheque|birth|joining|effective)\\b")},
        {Document::reference, _re("\\b(?:(?:your|our|buyer'?s?|party'?s?)\\s*)?ref(?:erence)?\\b\\.?|\\bagainst\\b")},
        {Document::bill,
         _re("\\btax\\s*invoice\\b|\\binvoice\\b(?!\\s*(?:d\\s*)?to\\b)|\\bbill\\s*of\\s*supply\\b|\\bcash\\s*memo\\b|"
             "\\bbill\\b(?!\\s*(?:to|from)\\b)|\\b(?:memo|receipt|voucher)\\b|\\binv\\b\\.?")},
        {Document::bill, _withLabel("\\bdoc(?:ument)?\\b\\.?")},
    };
    return table;
}

// Any of the table's words: a cell it does not match names no document (most cells of an item table).
const QRegularExpression &_anyDocument()
{
    static const QRegularExpression re = [] {
        QStringList sources;
        for (const DocumentWords &w : _table())
            sources << QStringLiteral("(?:") + w.words.pattern() + QLatin1Char(')');
        QRegularExpression any(sources.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
        any.optimize();
        return any;
    }();
    return re;
}

// A label's words after a document's words, or standing alone.
const QRegularExpression &_numberWords()
{
    static const QRegularExpression re = _re("\\b(?:no\\b\\.?|number\\b|nbr\\b)|#");
    return re;
}

const QRegularExpression &_dateWords()
{
    static const QRegularExpression re = _re("\\b(?:date|dated|dt)\\b\\.?");
    return re;
}

// "Date of Invoice", "Serial No. of Invoice", "Date of Supply": the document named after the word.
Document _namedAfter(const QString &rest)
{
    static const QRegularExpression of = _re("^\\s*of\\s+(?:the\\s+)?");
    const QRegularExpressionMatch m = of.match(rest);
    if (!m.hasMatch())
        return Document::none;
    static const QRegularExpression issue = _re("^(?:issue|invoice|bill)\\b");
    const QString named = rest.mid(m.capturedEnd());
    if (issue.match(named).hasMatch())
        return Document::bill;
    for (const DocumentWords &w : _table())
        if (!w.withLabel)
            if (const QRegularExpressionMatch d = w.words.match(named); d.hasMatch() && d.capturedStart() == 0)
                return w.document;
    static const QRegularExpression other = _re("^(?:supply|removal|delivery|dispatch|despatch|payment|arrival)\\b");
    return other.match(named).hasMatch() ? Document::otherDate : Document::none;
}

// Whether a label stands inside a sentence: three or more words before it in its cell, two of them in small letters.
bool _inSentence(const QString &before)
{
    const QStringList words = before.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return false;
    const auto small = std::count_if(words.begin(), words.end(), [](const QString &w) { return w.front().isLower(); });
    return small >= 2;
}

// A mention that heads a number label of its own ("Challan No."): the only kind another cell's label may belong to.
bool _headsNumber(const Row &row, const Mention &m)
{
    static const QRegularExpression number =
        _re("^[\\s.:\\-']*(?:no\\b|number|nbr|#)|^\\s*:\\s*[A-Za-z]{0,6}[\\-/]?\\d");
    return number.match(QStringView(row[m.cell].text).sliced(m.end)).hasMatch();
}

} // namespace

std::vector<Mention> documentsNamed(const Row &row)
{
    std::vector<Mention> out;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QString &text = row[c].text;
        if (!hasLetter(text) || !_anyDocument().match(text).hasMatch())
            continue;
        std::vector<Mention> inCell;
        for (const DocumentWords &w : _table())
            for (auto it = w.words.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength() > 0)
                    inCell.push_back({w.document, c, m.capturedStart(), m.capturedEnd()});
            }
        // Overlapping words: the longest, then the first in the table ("Against Proforma Invoice" is a proforma,
        // "E-Way Bill" no bill).
        std::stable_sort(inCell.begin(), inCell.end(),
                         [](const Mention &a, const Mention &b) { return (a.end - a.start) > (b.end - b.start); });
        std::vector<Mention> kept;
        for (const Mention &m : inCell)
            if (std::none_of(kept.begin(), kept.end(),
                             [&](const Mention &k) { return k.start < m.end && m.start < k.end; }))
                kept.push_back(m);
        std::sort(kept.begin(), kept.end(), [](const Mention &a, const Mention &b) { return a.start < b.start; });
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
}

std::vector<DocumentLabel> documentLabels(const Row &row, const std::vector<Mention> &mentions)
{
    std::vector<DocumentLabel> out;
    static const QRegularExpression separators = _re("^[\\s.:\\-']*(?:serial[\\s.:\\-]*)?$");
    static const QRegularExpression billColon =
        _re("^\\s*(?:bill|invoice|inv\\.?)\\s*:\\s*(?=[A-Za-z]{0,6}[\\-/]?\\d)");
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QString &text = row[c].text;
        if (!hasLetter(text) && !text.contains(u'#'))
            continue; // every label has a letter, or is "#"
        const auto add = [&](DocumentLabel::Kind kind, qsizetype start, qsizetype end) {
            DocumentLabel label{kind, c, start, end};
            // The document right before it, its own words; else the nearest before it in its cell; else the nearest
            // before it on its row that heads a number of its own.
            const Mention *nearest = nullptr;
            for (const Mention &m : mentions) {
                if (m.cell > c || (m.cell == c && m.start >= start))
                    break;
                // A vehicle or a transport has a number, never a date of its own.
                const bool adjacent =
                    m.cell == c && separators.match(QStringView(text).sliced(m.end, start - m.end)).hasMatch();
                if (kind == DocumentLabel::Kind::date && m.document == Document::transport && !adjacent)
                    continue;
                if (m.cell == c || (_headsNumber(row, m) && m.document != Document::reference))
                    nearest = &m;
            }
            const bool inCell = nearest && nearest->cell == c;
            if (inCell && separators.match(QStringView(text).sliced(nearest->end, start - nearest->end)).hasMatch()) {
                label.start = nearest->start;
                label.named = true;
            }
            label.document = nearest ? nearest->document : Document::none;
            if (!label.named) {
                const Document after = _namedAfter(text.mid(end));
                if (after != Document::none) {
                    label.document = after;
                    label.named = true;
                }
            }
            // A date inside a sentence is no label's, unless the sentence names another document before it.
            if (kind == DocumentLabel::Kind::date && !label.named && _inSentence(text.mid(0, start)) &&
                !(inCell && nearest->document != Document::bill))
                return;
            out.push_back(label);
        };
        if (const QRegularExpressionMatch m = billColon.match(text); m.hasMatch()) {
            out.push_back({DocumentLabel::Kind::number, c, m.capturedStart(), m.capturedEnd(), Document::bill, true});
            continue;
        }
        for (auto it = _numberWords().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A number label follows its document's words, or opens its cell bare ("No. 231", "# INV-7").
            bool afterDocument = false;
            for (const Mention &d : mentions)
                if (d.cell == c && d.end <= m.capturedStart() &&
                    separators.match(QStringView(text).sliced(d.end, m.capturedStart() - d.end)).hasMatch())
                    afterDocument = true;
            const bool opens = trimImportText(text.left(m.capturedStart())).isEmpty();
            const bool of = _namedAfter(text.mid(m.capturedEnd())) != Document::none;
            if (afterDocument || opens || of)
                add(DocumentLabel::Kind::number, m.capturedStart(), m.capturedEnd());
        }
        for (auto it = _dateWords().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const std::size_t before = out.size();
            add(DocumentLabel::Kind::date, m.capturedStart(), m.capturedEnd());
            if (out.size() > before && !out.back().named)
                out.back().weak = m.captured(0).compare(QStringLiteral("date"), Qt::CaseInsensitive) == 0;
        }
    }
    std::sort(out.begin(), out.end(), [](const DocumentLabel &a, const DocumentLabel &b) {
        return a.cell < b.cell || (a.cell == b.cell && a.start < b.start);
    });
    return out;
}

bool isAnotherDocument(Document document, Document own)
{
    return document != Document::none && document != own;
}

Document documentOfTitle(const QString &text)
{
    static const QRegularExpression marks = _re("\\(.*\\)|\\b(?:original|duplicate|triplicate)\\b.*$|[\\-:*]");
    QString title = text;
    title.remove(marks);
    title = title.simplified();
    if (title.isEmpty() || title.size() > 48)
        return Document::none;
    // "Invoice cum Delivery Challan", "Tax Invoice / Bill of Supply": a bill whatever else it is.
    static const QRegularExpression billTitle =
        _re("^(?:(?:gst|tax|retail|sales|commercial|e-?)\\s*)*(?:invoice|bill|bill\\s*of\\s*supply|cash\\s*memo|"
            "cash\\s*bill|credit\\s*bill)\\b(?:\\s*(?:cum|/|&|and)\\s*.*)?$|\\b(?:tax\\s*)?invoice\\s*cum\\b");
    if (billTitle.match(title).hasMatch())
        return Document::bill;
    static const QRegularExpression other =
        _re("^(?:credit\\s*(?:note|memo)|debit\\s*(?:note|memo)|p(?:ro|er)[\\s\\-]*forma(?:\\s*invoice)?|quotation|"
            "estimate|(?:purchase|sales|work)\\s*order|order\\s*confirmation|delivery\\s*(?:challan|note)|challan)$");
    const QRegularExpressionMatch m = other.match(title);
    if (!m.hasMatch())
        return Document::none;
    const QString named = m.captured(0).toLower();
    if (named.startsWith(u"credit"))
        return Document::creditNote;
    if (named.startsWith(u"debit"))
        return Document::debitNote;
    if (named.startsWith(u"pro") || named.startsWith(u"per"))
        return Document::proforma;
    if (named.startsWith(u"quot") || named.startsWith(u"est"))
        return Document::quotation;
    if (named.contains(u"order"))
        return Document::order;
    return Document::deliveryNote;
}

} // namespace billread
