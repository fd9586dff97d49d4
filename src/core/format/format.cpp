/*
 * Small stateless helpers that turn dates, names and ids into text for display, messages and file
 * names. Most of the care goes into characters that take two UTF-16 units, or several code points,
 * so that cutting a text does not break one. File names are built by fileNameStem, which can
 * return an empty text; hasLetterOrDigit tells whether a stem has anything readable in it, and the
 * two fallbacks make a name from an id.
 */
#include "core/format/format.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

QString dmy(const QDate &date)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid date has month 0, which would index before the start of the table. A valid one
    // such as 5 March 2024 gives "05 Mar 2024".
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Takes the date as the value's own time zone has it; nothing is converted to local time.
QString dmy(const QDateTime &dateTime) { return dmy(dateTime.date()); }

QString initial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Keep a surrogate pair together so a name starting outside the basic plane still shows whole.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return trimmed.left(length).toUpper();
}

QString variantText(const std::optional<QString> &colour, const std::optional<QString> &size)
{
    // Blank parts are left out before joining, so the separator appears only between two real
    // values: "Red" and "XL" give "Red / XL", "Red" alone gives "Red".
    QStringList parts;
    if (colour && !colour->trimmed().isEmpty())
        parts << colour->trimmed();
    if (size && !size->trimmed().isEmpty())
        parts << size->trimmed();
    return parts.join(QStringLiteral(" / "));
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    return text ? trimmedOrNone(*text) : std::nullopt;
}

QString clipForMessage(const QString &value)
{
    constexpr qsizetype quotedAtMost = 60;
    if (value.size() <= quotedAtMost)
        return value;
    QString clipped = value.left(quotedAtMost);
    // The cut may fall between the halves of a surrogate pair; the stranded half is dropped,
    // leaving 59 units before the ellipsis.
    if (clipped.back().isHighSurrogate())
        clipped.chop(1);
    return clipped + QChar(0x2026);
}

QString cleanName(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            // A line break or tab stands between two words; other control characters are simply dropped.
            if (c.isSpace())
                pendingSpace = true;
            continue;
        }
        if (c.isSpace()) {
            pendingSpace = true;
            continue;
        }
        // A space is written only when a further character follows, so runs shrink to one and none
        // is left at either end: "  Ravi \t Kumar " gives "Ravi Kumar".
        if (pendingSpace && !out.isEmpty())
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

QString fileNameStem(const QString &name, int maxChars, QChar space)
{
    QString stem;
    // Positions are remembered because `space` may be a hyphen or underscore that the name also
    // contains, and only a join may be chopped after the cut. They are added as the stem grows, so
    // they are sorted, as the binary search needs.
    std::vector<qsizetype> joins; // where a run of white space between two words became `space`
    bool pendingSpace = false;
    for (const char32_t u : name.normalized(QString::NormalizationForm_C).toUcs4()) {
        const QChar::Category category = QChar::category(u);
        const bool joiner = u == 0x200C || u == 0x200D;
        const bool kept = QChar::isLetterOrNumber(u) || QChar::isMark(u) || joiner || u == U'-' || u == U'_';
        if (QChar::isSpace(u) || category == QChar::Separator_Space) {
            pendingSpace = !stem.isEmpty();
            continue;
        }
        // Dropped punctuation leaves no gap and does not cancel a pending space: "A/B & Co." with
        // "_" as `space` gives "AB_Co". Cut to 3 it is "AB_", whose last character is a join, so
        // "AB" remains.
        if (!kept)
            continue;
        if (pendingSpace) {
            joins.push_back(stem.size());
            stem += space;
        }
        pendingSpace = false;
        stem += QString::fromUcs4(&u, 1);
    }
    if (stem.size() > maxChars) {
        // Cut only between characters as a reader sees them (grapheme clusters): a letter keeps its vowel signs,
        // virama and nukta, and a character outside the basic plane is never halved.
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, stem);
        clusters.setPosition(std::max(0, maxChars));
        const qsizetype cut = clusters.isAtBoundary() ? clusters.position() : clusters.toPreviousBoundary();
        stem.truncate(std::max<qsizetype>(0, cut));
        // A join left at the end goes with the word it would have joined.
        if (!stem.isEmpty() && std::binary_search(joins.begin(), joins.end(), stem.size() - 1))
            stem.chop(1);
    }
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Windows keeps these names for devices. The test follows the cut because cutting can produce
    // one: "CONTRACT" cut to 3 is "CON" and becomes "CON_".
    if (reserved.match(stem).hasMatch())
        stem += QLatin1Char('_');
    return stem;
}

bool hasLetterOrDigit(const QString &stem)
{
    // Goes by whole code points, so letters outside the basic plane count too. A stem of hyphens,
    // underscores or joiners alone is not empty, yet gives false.
    for (const char32_t u : stem.toUcs4())
        if (QChar::isLetterOrNumber(u))
            return true;
    return false;
}

QString partyFileFallback(int64_t partyId)
{
    return QStringLiteral("Party-%1").arg(partyId);
}

QString accountFileFallback(int64_t accountId)
{
    return QStringLiteral("Account-%1").arg(accountId);
}
