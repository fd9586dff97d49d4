#pragma once

#include "services/vouchers/voucher_form_model.h"

#include <QAbstractListModel>
#include <QListView>

#include <vector>

// The invoice form's lines as its list shows them, a row a line: the card's title (its display text and tooltip),
// its second line, the note of a line that still needs its size and colour, and the line's description. The texts
// are written only for the rows painted. The lines are the form's, held by the screen, which outlives the model;
// the screen calls reload() whenever it changed them.
class InvoiceLinesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        subtitleRole = Qt::UserRole + 1,
        // "Size and colour not chosen yet — click to choose" for a line that awaits them; nothing otherwise.
        variantNoteRole,
        // The line's own description; nothing when it has none.
        descriptionRole,
    };

    explicit InvoiceLinesModel(const std::vector<FormLine> &lines, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const std::vector<FormLine> &lines() const { return m_lines; }
    // The lines were added, removed, replaced or edited: the list reads them again.
    void reload();

private:
    const std::vector<FormLine> &m_lines;
};

// The list of the form's lines ("lineList"), painted a row at a time so that a purchase of tens of thousands of
// lines read from a bill shows at once. Each row is a line's card: the title in bold on one line (whole in its
// tooltip), the second line under it, the size-and-colour note in the error colour and the description in small
// italics (at most two lines), and at the right the "Edit" and "Delete" buttons. A click on a row or its Edit,
// or Enter on the current row, asks for that line's editor; Delete (the button or the key) asks to remove it. It
// is as tall as its rows up to the height it is given, and scrolls beyond that.
class InvoiceLinesView : public QListView
{
    Q_OBJECT
public:
    enum Action
    {
        noAction,
        editAction,
        deleteAction,
    };

    explicit InvoiceLinesView(InvoiceLinesModel *model, QWidget *parent = nullptr);

    // The most the list may take in height; it is shorter when its rows need less.
    void setHeightLimit(int limit);
    // Reads the lines again (InvoiceLinesModel::reload), staying where the list was scrolled to.
    void reload();
    // The button of `row` at `pos` (viewport coordinates), or none.
    Action actionAt(int row, const QPoint &pos) const;
    // Where a row's button stands, in viewport coordinates.
    QRect actionRect(int row, Action action) const;
    // Whether a description takes two lines in this width.
    bool descriptionWraps(const QString &description) const;

signals:
    void editRequested(int row);
    void removeRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitHeight();

    InvoiceLinesModel *m_model;
    int m_heightLimit = 0;
    // The row a left press went down on, so only a release on the same row counts as a click.
    int m_pressedRow = -1;
};
