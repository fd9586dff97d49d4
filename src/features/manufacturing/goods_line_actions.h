#pragma once

#include "features/common/item_lines_editor.h"

class AppDatabase;
class BusyButton;
class PageStack;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// What the goods-line forms (recipes, production runs, job-work challans, orders, dispatches) share.

// The searchable item sheet ("Select item"), without the items of `excludeIds` and, when asked, without
// services. With a page stack it offers "add new item" as the invoice form's picker does: the item form
// opens named as typed, and the item it saves is the pick (none when it is left unsaved).
ItemLinesEditor::Actions goodsLineActions(AppDatabase &db, PageStack *pages, bool excludeServices);

// The item's size-and-colour grid without a price: each size and colour given a quantity, found or made as a
// variant of the item. An item set for sizes and colours with none set up gets the message that says so.
void chooseVariantQuantities(QWidget *caller, AppDatabase &db, const Item &item,
                             std::function<void(const std::vector<VariantQuantity> &)> done);

// The parts every goods-line form (recipe, production run, job-work challan and return, order, dispatch) ends
// with, made one way.
namespace goodsform {

// The caption and a notes box ("notesField") of two lines, Tab moving on, added to the column.
QPlainTextEdit *addNotes(QVBoxLayout *column, QWidget *form, const QString &caption = QStringLiteral("Notes"));
// The filled save button ("saveButton") with its busy text, added to the column with the stretch below it;
// clicking it calls `save`.
BusyButton *addSaveButton(QVBoxLayout *column, QWidget *form, const QString &text, std::function<void()> save);
// The form in its scroll area ("formScroll"), centred at the forms' width.
QScrollArea *scrolled(QWidget *form, QWidget *parent);

} // namespace goodsform
