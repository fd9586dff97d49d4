// The PDF reader's words on the writer corpus (tests/fixtures/pdf_writers: bills and statements printed through
// every PDF writer of a desktop, made by make_writer_corpus.py there), held against the words pdftotext finds on
// the same files (FILE.words beside each). Scored and printed, file by file and writer by writer; and held to them
// strictly: page by page the same words in the same order, each where pdftotext places it.
#include "core/import/pdf/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace pdf_writer_corpus_test {

const QString kDir = QStringLiteral(VARNELO_FIXTURES_DIR "/pdf_writers/");

// The words of a .words file, page by page (its first column counts pages from 1).
QList<QStringList> pdftotextWords(const QString &path)
{
    QList<QStringList> pages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        if (cells.size() < 6)
            continue;
        const int page = cells[0].toInt();
        if (page < 1)
            continue;
        while (pages.size() < page)
            pages.append(QStringList());
        pages[page - 1].append(cells[5]);
    }
    return pages;
}

// A word of a .words file: its text, and where it starts and ends along its line.
struct BoxedWord
{
    QString text;
    double left = 0;
    double right = 0;
};

QList<QList<BoxedWord>> pdftotextBoxes(const QString &path)
{
    QList<QList<BoxedWord>> pages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        if (cells.size() < 6 || cells[0].toInt() < 1)
            continue;
        while (pages.size() < cells[0].toInt())
            pages.append(QList<BoxedWord>());
        pages[cells[0].toInt() - 1].append(BoxedWord{cells[5], cells[1].toDouble(), cells[3].toDouble()});
    }
    return pages;
}

struct WordScore
{
    int files = 0;
    int words = 0;  // pdftotext's
    int whole = 0;  // of them, given whole by the reader on the same page
    int reader = 0; // the reader's words, split at white space
};

// How many of pdftotext's words the reader gives whole on the same page: each of the reader's words (split at
// white space) is taken once.
WordScore scoreFile(const QString &name)
{
    WordScore s;
    s.files = 1;
    QFile pdf(kDir + name);
    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly)) << name.toStdString();
    const QList<QList<PositionedWord>> read = extractPdfWordsByPage(pdf.readAll());
    const QList<QStringList> want = pdftotextWords(kDir + name + QStringLiteral(".words"));
    EXPECT_FALSE(want.isEmpty()) << name.toStdString() << " has no .words file";
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (qsizetype page = 0; page < std::max(read.size(), want.size()); ++page) {
        QHash<QString, int> given;
        if (page < read.size())
            for (const PositionedWord &word : read[page])
                for (const QString &piece : word.text.split(space, Qt::SkipEmptyParts)) {
                    ++given[piece];
                    ++s.reader;
                }
        if (page >= want.size())
            continue;
        for (const QString &word : want[page]) {
            ++s.words;
            auto it = given.find(word);
            if (it != given.end() && it.value() > 0) {
                --it.value();
                ++s.whole;
            }
        }
    }
    return s;
}

void add(WordScore &all, const WordScore &s)
{
    all.files += s.files;
    all.words += s.words;
    all.whole += s.whole;
    all.reader += s.reader;
}

void print(const QString &name, const WordScore &s)
{
    std::printf("%-50s %5d %6d %6d %6.1f%% %7d\n", qPrintable(name), s.files, s.words, s.whole,
                s.words ? 100.0 * s.whole / s.words : 0.0, s.reader);
}

// Every file: the reader's words are pdftotext's, page by page in the same order, each starting and ending where
// pdftotext's box does (its file keeps two decimals).
TEST(PdfWriterCorpus, EveryWordIsPdftotextsWord)
{
    const QStringList files = QDir(kDir).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 14);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile pdf(kDir + name);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const PdfTextRead read = readPdfText(pdf.readAll());
        EXPECT_EQ(read.state, PdfFileState::whole);
        const QList<QList<BoxedWord>> want = pdftotextBoxes(kDir + name + QStringLiteral(".words"));
        ASSERT_LE(want.size(), read.wordsByPage.size());
        for (qsizetype page = 0; page < read.wordsByPage.size(); ++page) {
            const QList<PositionedWord> &words = read.wordsByPage[page];
            const QList<BoxedWord> expected = want.value(page);
            QStringList texts, expectedTexts;
            for (const PositionedWord &word : words)
                texts << word.text;
            for (const BoxedWord &word : expected)
                expectedTexts << word.text;
            ASSERT_EQ(texts, expectedTexts) << "page " << page + 1;
            for (qsizetype k = 0; k < words.size(); ++k) {
                EXPECT_NEAR(words[k].left, expected[k].left, 0.02) << words[k].text.toStdString();
                EXPECT_NEAR(words[k].right, expected[k].right, 0.02) << words[k].text.toStdString();
            }
        }
    }
}

TEST(PdfWriterCorpus, WordsAsPdftotextSeesThem)
{
    const QStringList files = QDir(kDir).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 14);
    std::printf("%-50s %5s %6s %6s %7s %7s\n", "file", "files", "words", "whole", "", "reader");
    std::map<QString, WordScore> byWriter;
    WordScore all;
    for (const QString &name : files) {
        const WordScore s = scoreFile(name);
        print(name, s);
        add(byWriter[name.section(QStringLiteral("__"), 1).chopped(4)], s);
        add(all, s);
    }
    std::printf("\n%-50s %5s %6s %6s %7s %7s\n", "writer", "files", "words", "whole", "", "reader");
    for (const auto &[writer, s] : byWriter)
        print(writer, s);
    print(QStringLiteral("all"), all);
    std::fflush(stdout);
}

} // namespace pdf_writer_corpus_test
