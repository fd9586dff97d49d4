#pragma once

#include "core/import/pdf/page_rows.h"

#include <QList>

namespace Poppler {
class Page;
}

// A page's words as Poppler cuts its text into words, each with its box, its baseline, its size and a space of
// its font, and how it stands from the word before it on its line (page_rows.h). Used by the reading process
// only: the program itself never opens a PDF.

// What one page gave.
struct PageWordsRead
{
    // The characters its words hold.
    qsizetype characters = 0;
    // Glyphs drawn that carry no letter: a font without its map to Unicode gives control characters.
    qsizetype glyphsWithoutLetters = 0;
};

// The page's words in Poppler's reading order, into `out` (emptied first).
PageWordsRead readPageWords(const Poppler::Page &page, QList<PositionedWord> &out);

// Counts Poppler's messages on this thread for as long as it lives, and of them those that tell of a part it could
// not read (`damaging`): an error of the file's syntax, of reading it or of Poppler's own, except the notice that
// it rebuilds a cross-reference. Nothing Poppler says reaches the terminal.
class PopplerMessageScope
{
public:
    PopplerMessageScope();
    ~PopplerMessageScope();
    PopplerMessageScope(const PopplerMessageScope &) = delete;
    PopplerMessageScope &operator=(const PopplerMessageScope &) = delete;

    // Poppler's Qt layer gives each document it opens a message function of its own, which leaves out the
    // kinds: called after a document is opened, the kinds come again.
    static void takeKinds();

    int damaging() const { return m_damaging; }
    void add(bool damaging) { m_damaging += damaging ? 1 : 0; }

private:
    PopplerMessageScope *m_previous;
    int m_damaging = 0;
};
