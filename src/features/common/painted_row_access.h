#pragma once

class PaintedRowList;
class QAccessibleInterface;

// Screen readers see a PaintedRowList as a list whose rows are list items (named by Qt::AccessibleTextRole, ticked or
// not, with the row's action) and whose buttons are push buttons in their row (named, with their press action).
// Installed once, by the first list made.
void installPaintedRowAccess();

// The accessible object of `row`'s `button` (PaintedRowList::kRowItself: of the row itself); none outside the rows.
QAccessibleInterface *paintedRowPart(const PaintedRowList *list, int row, int button);
