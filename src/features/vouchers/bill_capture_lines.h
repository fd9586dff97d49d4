#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "features/common/painted_row_list.h"

#include <vector>

// The item rows of a read bill as the review lists them, each kept (ticked) or left out. A row's display text and
// tooltip are its description, its check state says whether it is kept, and its second line (billLineSubtitle)
// and whether its figures check have roles of their own. The rows are the bill's, held by the screen, which
// outlives the model; the model holds only which are kept.
class BillLinesModel : public BorrowedRowsModel<CapturedLine>
{
    Q_OBJECT
public:
    enum Role
    {
        subtitleRole = BorrowedRowsModel::subtitleRole,
        // True when the row's figures check; a row that does not is marked "check this" and starts unticked.
        checksRole,
    };

    // Rows whose figures check start ticked; the others start unticked.
    explicit BillLinesModel(const std::vector<CapturedLine> &lines, QObject *parent = nullptr);

    // Ticks or unticks a row (Qt::CheckStateRole).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const std::vector<CapturedLine> &lines() const { return rows(); }
    bool isKept(size_t row) const { return m_kept[row] != 0; }
    bool allKept() const { return m_keptCount == m_kept.size(); }
    // Ticks every row, or none.
    void keepAll(bool keep);
    // Ticks the row if it is unticked, else unticks it.
    void toggle(int row);
    // One character a row, '1' for a kept one: what a form compares to know whether the choice was changed.
    QString keptText() const;

signals:
    // After any row was ticked or unticked.
    void keptChanged();

protected:
    QString title(const CapturedLine &line) const override { return line.description; }
    QString subtitle(const CapturedLine &line) const override;
    QVariant rowData(const CapturedLine &line, int position, int role) const override;

private:
    std::vector<char> m_kept;
    size_t m_keptCount = 0;
};

// The list of a bill's item rows ("billCaptureLines", named "Item rows" for screen readers), painted a row at a time
// so that a bill of tens of thousands of rows opens at once: the box, the description on at most two lines (cut with
// an ellipsis) and under it the row's second line, in the warning colour for a row that does not check. The arrows,
// Page Up/Down, Home and End move between rows, Space ticks or unticks the current one, a click on the box does too,
// and Enter goes on to the page ("Use this").
class BillLinesView : public PaintedRowList
{
    Q_OBJECT
public:
    BillLinesView(BillLinesModel *model, QWidget *parent = nullptr);

    // Whether a description may take two lines: only when one of them does not fit on one.
    bool twoLineDescriptions() const { return m_twoLines; }

protected:
    void measure(bool lookChanged) override;

private:
    // The widest descriptions, measured when the rows come and when the font changes: whether the rows need two
    // lines depends on them alone.
    void measureDescriptions();

    BillLinesModel *m_model;
    int m_widestDescription = 0;
    bool m_twoLines = false;
};
