#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Tables written as a web page, as many banks' "Excel" downloads are (an HTML table saved under a name ending in
// .xls): every table of the page read into rows of cell texts, as the table reader reads a sheet. Used by the
// table reader only.

// Whether a text is a web page that holds a table: it begins (after white space, a comment or a document type)
// with a tag, and a <table> tag stands in it.
bool looksLikeHtmlTable(QStringView text);

// One table of a page: its rows in page order, each cell's text as the page shows it (tags dropped, entities
// read, white space run together, a line break where the cell breaks its line), trimmed and cut to the longest
// cell; a cell spanning several columns is followed by empty cells for the columns it covers. A table nested in
// a cell is read as a table of its own. Tables without a row are left out. Each cell, and each column a cell
// spans, costs one of `cellBudget`: once it runs below nought the reading stops, and what it gives is not whole.
QList<QList<QStringList>> readHtmlTables(QStringView text, qint64 &cellBudget);
