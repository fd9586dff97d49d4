#pragma once

#include "features/common/painted_row_list.h"
#include "services/vouchers/voucher_form_model.h"

#include <vector>

// The invoice form's lines as its list shows them, a row a line: the card's title (its display text and tooltip),
// its second line, the note of a line that still needs its size and colour, and the line's description. The texts
// are written only for the rows painted. The lines are the form's, held by the screen, which calls reload()
// whenever it changed them.
class InvoiceLinesModel : public BorrowedRowsModel<FormLine>
{
public:
    enum Role
    {
        subtitleRole = BorrowedRowsModel::subtitleRole,
        // "Size and colour not chosen yet — click to choose" for a line that awaits them; nothing otherwise.
        variantNoteRole,
        // The line's own description; nothing when it has none.
        descriptionRole,
    };

    using BorrowedRowsModel::BorrowedRowsModel;
    const std::vector<FormLine> &lines() const { return rows(); }

protected:
    QString title(const FormLine &line) const override { return line.cardTitle(); }
    QString subtitle(const FormLine &line) const override { return line.cardSubtitle(); }
    QVariant rowData(const FormLine &line, int position, int role) const override;
};

// The list of the form's lines ("lineList", named "Lines" for screen readers), painted a row at a time so that a
// purchase of tens of thousands of lines read from a bill shows at once. Each row is a line's card: the title in
// bold on one line (whole in its tooltip), the second line under it, the size-and-colour note in the error colour
// and the description in small italics (at most two lines), and at the right the "Edit" and "Delete" buttons. A
// click on a row or its Edit, or Enter on the current row, asks for that line's editor; Delete (the button, the key
// or the row's menu) asks to remove it. The keyboard and screen readers reach the buttons as the list's kit says
// (painted_row_list.h).
class InvoiceLinesView : public PaintedRowList
{
    Q_OBJECT
public:
    // The row's buttons, in their order.
    enum Action
    {
        noAction = kRowItself,
        editAction = 0,
        deleteAction = 1,
    };

    explicit InvoiceLinesView(InvoiceLinesModel *model, QWidget *parent = nullptr);

    // Reads the lines again (InvoiceLinesModel::reload), staying where the list was scrolled to.
    void reload();
    // The button of `row` at `pos` (viewport coordinates), or none.
    Action actionAt(int row, const QPoint &pos) const { return Action(buttonAt(row, pos)); }
    // Where a row's button stands, in viewport coordinates.
    QRect actionRect(int row, Action action) const { return buttonRect(row, action); }
    // Whether a description takes two lines in this width.
    bool descriptionWraps(const QString &description) const;

signals:
    void editRequested(int row);
    void removeRequested(int row);

private:
    InvoiceLinesModel *m_model;
};
