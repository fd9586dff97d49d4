#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

// Reads ESC/POS bytes back into the listing the golden ticket files hold beside their bytes (one command or
// text per line, as tests/fixtures/printing/assemble.py spells them), so a failing comparison names the line.
inline QStringList ticketListing(const QByteArray &bytes)
{
    QStringList lines;
    QByteArray text;
    const auto flushText = [&] {
        if (!text.isEmpty())
            lines.append(QStringLiteral("text \"%1\"").arg(QString::fromLatin1(text)));
        text.clear();
    };
    const auto at = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : -1; };
    for (qsizetype i = 0; i < bytes.size();) {
        const int b = at(i);
        const int next = at(i + 1);
        if (b >= 0x20) {
            text.append(char(b));
            ++i;
            continue;
        }
        flushText();
        if (b == 0x1B && next == '@') {
            lines.append("initialise");
            i += 2;
        } else if (b == 0x1B && next == '$' && i + 3 < bytes.size()) {
            lines.append(QStringLiteral("position %1").arg(at(i + 2) | (at(i + 3) << 8)));
            i += 4;
        } else if (b == 0x1B && next == 'a' && at(i + 2) >= 0x30 && at(i + 2) <= 0x32) {
            static const char *const names[] = {"left", "centre", "right"};
            lines.append(QStringLiteral("justify ") + QLatin1String(names[at(i + 2) - 0x30]));
            i += 3;
        } else if (b == 0x1B && next == 'E' && (at(i + 2) == 0 || at(i + 2) == 1)) {
            lines.append(at(i + 2) ? "bold on" : "bold off");
            i += 3;
        } else if (b == 0x1D && next == '!' && (at(i + 2) == 0 || at(i + 2) == 0x11)) {
            lines.append(at(i + 2) ? "size double" : "size normal");
            i += 3;
        } else if (b == 0x1C && next == '.') {
            lines.append("kanji off");
            i += 2;
        } else if (b == 0x0A) {
            lines.append("line feed");
            ++i;
        } else if (b == 0x1B && next == 'd' && i + 2 < bytes.size()) {
            lines.append(QStringLiteral("feed %1").arg(at(i + 2)));
            i += 3;
        } else if (b == 0x1D && next == 'V' && at(i + 2) == '0') {
            lines.append("cut");
            i += 3;
        } else {
            lines.append(QStringLiteral("byte 0x%1").arg(b, 2, 16, QLatin1Char('0')));
            ++i;
        }
    }
    flushText();
    return lines;
}

// The ticket as the paper shows it, one string per printed line (trailing blanks dropped): each text at the
// character its dot position falls on (a line's text centred or right-aligned across the line), a double-size
// character as the character and a blank. A line longer than `charsPerLine` is text that ran past the paper.
// Feeds print empty lines; the cut is not drawn.
inline QStringList ticketPaper(const QByteArray &bytes, int charsPerLine)
{
    QStringList paper;
    QString line;
    int dot = 0;
    QString justify = QStringLiteral("left");
    bool doubleSize = false;
    const auto place = [&](const QString &text) {
        QString shown;
        for (const QChar c : text)
            shown += doubleSize ? QString(c) + QLatin1Char(' ') : QString(c);
        if (doubleSize)
            shown.chop(1);
        const int width = int(text.size()) * (doubleSize ? 2 : 1);
        int column = dot / 12;
        if (dot == 0 && justify == QLatin1String("centre"))
            column = std::max(0, (charsPerLine - width) / 2);
        else if (dot == 0 && justify == QLatin1String("right"))
            column = std::max(0, charsPerLine - width);
        if (line.size() < column)
            line += QString(column - line.size(), QLatin1Char(' '));
        line = line.left(column) + shown + line.mid(column + shown.size());
    };
    const auto endLine = [&] {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        paper.append(line);
        line.clear();
    };
    for (const QString &entry : ticketListing(bytes)) {
        if (entry == QLatin1String("initialise")) {
            justify = QStringLiteral("left");
            doubleSize = false;
        } else if (entry.startsWith(QLatin1String("position ")))
            dot = entry.mid(9).toInt();
        else if (entry.startsWith(QLatin1String("justify ")))
            justify = entry.mid(8);
        else if (entry.startsWith(QLatin1String("size ")))
            doubleSize = entry == QLatin1String("size double");
        else if (entry.startsWith(QLatin1String("text \"")))
            place(entry.mid(6, entry.size() - 7));
        else if (entry == QLatin1String("line feed"))
            endLine();
        else if (entry.startsWith(QLatin1String("feed ")))
            for (int i = entry.mid(5).toInt(); i > 0; --i)
                paper.append(QString());
    }
    return paper;
}

// A fixture file's bytes; empty when it cannot be read.
inline QByteArray fixtureBytes(const QString &relativePath)
{
    QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The listing file's lines (UTF-8, one per line).
inline QStringList fixtureListing(const QString &relativePath)
{
    QStringList lines = QString::fromUtf8(fixtureBytes(relativePath)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Compares a built ticket with the golden pair tests/fixtures/printing/<name>.txt (the listing) and .bin (its
// bytes): the first listing line that differs is named, then the bytes must match one for one.
inline void expectGoldenTicket(const QByteArray &actual, const QString &name)
{
    const QStringList expected = fixtureListing(QStringLiteral("printing/") + name + QStringLiteral(".txt"));
    const QByteArray golden = fixtureBytes(QStringLiteral("printing/") + name + QStringLiteral(".bin"));
    ASSERT_FALSE(expected.isEmpty()) << name.toStdString();
    ASSERT_EQ(ticketListing(golden), expected) << name.toStdString() << ": the .bin does not spell its listing";
    const QStringList got = ticketListing(actual);
    for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("(end)");
        const QString have = i < got.size() ? got[i] : QStringLiteral("(end)");
        if (want != have) {
            ADD_FAILURE() << name.toStdString() << " line " << i + 1 << ": expected " << want.toStdString()
                          << ", got " << have.toStdString();
            break;
        }
    }
    EXPECT_EQ(actual, golden) << name.toStdString();
}

} // namespace testsupport
