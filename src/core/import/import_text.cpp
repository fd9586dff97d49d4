/*
 * Shortens imported text to a length limit: one helper picks a cut that keeps surrogate pairs
 * whole, the other appends the ellipsis within the unit reserved for it.
 */
#include "core/import/import_text.h"

#include <algorithm>

namespace {

// The first `count` units of the text, one fewer where that would split a surrogate pair.
QStringView _head(QStringView text, qsizetype count)
{
    // A limit of 0 arrives as -1, and markCutText may ask for more than the text holds; first()
    // accepts neither.
    count = std::clamp<qsizetype>(count, 0, text.size());
    if (count > 0 && count < text.size() && text[count - 1].isHighSurrogate())
        --count;
    return text.first(count);
}

QString _withEllipsis(QStringView head)
{
    QString out;
    out.reserve(head.size() + 1);
    out.append(head);
    out.append(QChar(0x2026));
    return out;
}

} // namespace

QString cutImportedText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    return _withEllipsis(_head(text, maxChars - 1));
}

QString cutImportedText(QStringView text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text.toString();
    return _withEllipsis(_head(text, maxChars - 1));
}

QString markCutText(QStringView text, qsizetype maxChars)
{
    return _withEllipsis(_head(text, maxChars - 1));
}
