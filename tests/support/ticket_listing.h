#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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
