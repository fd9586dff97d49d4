/*
 * Builds a modal sheet from a VariantGrid: its texts, a price field, a table with a row per colour
 * and a column per size, and the button that answers. Each quantity field is kept in m_cells under
 * its (colour, size) pair, and both the running total and the answer read that map. The answer
 * carries the texts as typed; parsing happens here only for the total. Two free helpers size a
 * sheet against its window and give other dialogs their button row.
 */
#include "features/common/variant_grid_sheet.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/theme/app_theme.h"
#include "features/common/labels.h"
#include "features/common/scrolled.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Written with the alpha channel, which QColor::name leaves out by default; the translucent stock
// fills below would turn solid without it.
QString _rgb(const QColor &c) { return c.name(QColor::HexArgb); }

} // namespace

void fitSheetHeight(QDialog *dialog, QWidget *over)
{
    // Over a window 1000 px high the dialog becomes 700 high, and at least 460 wide. With no
    // widget to open over it keeps its own size. The width comes from the size hint, so call this
    // once the content is in place.
    if (over && over->window())
        dialog->resize(std::max(dialog->sizeHint().width(), 460), int(over->window()->height() * 0.7));
}

void addDialogFoot(QDialog *dialog, QBoxLayout *layout, const QString &cancelName, const QString &acceptText,
                   const QString &acceptName, std::function<void()> accepted)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    cancel->setProperty("flat", true);
    QPushButton *accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    accept->setObjectName(acceptName);
    accept->setProperty("filled", true);
    accept->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // `accepted` runs while the dialog is still open, so it can read the dialog's fields. It has
    // no result that could keep the dialog open: accept() follows when it returns. An empty
    // function is allowed and just closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, run = std::move(accepted)] {
        if (run)
            run();
        dialog->accept();
    });
    layout->addWidget(buttons);
}

VariantGridSheet::VariantGridSheet(const VariantGrid &grid, QWidget *parent, bool priced, const QString &addText)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("variantGridSheet"));
    setWindowTitle(grid.heading());
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(grid.heading(), this, "heading", QStringLiteral("variantGridTitle")));
    layout->addWidget(wrappedLabel(grid.subtitle(), this, "secondary", QStringLiteral("variantGridSubtitle")));
    if (const QString toPlace = grid.toPlaceText(); !toPlace.isEmpty()) {
        QLabel *line = wrappedLabel(toPlace, this, nullptr, QStringLiteral("variantGridToPlace"));
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        layout->addWidget(line);
    }
    // Made even when the sheet is not priced, because the answer reads its text. It is hidden
    // then, as a child outside the layout would otherwise show over the sheet's corner.
    m_price = new QLineEdit(grid.priceText(), this);
    m_price->setObjectName(QStringLiteral("variantPriceField"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (priced) {
        layout->addWidget(wrappedLabel(grid.priceLabel(), this, nullptr, QStringLiteral("variantPriceLabel")));
        layout->addWidget(m_price);
        layout->addWidget(wrappedLabel(QStringLiteral("Applied to every size/colour added below"), this, "secondary"));
    } else {
        m_price->hide();
    }

    const ColorScheme &scheme = currentColorScheme();
    auto *table = new QFrame(this);
    table->setObjectName(QStringLiteral("variantGrid"));
    // The selector names this frame alone: labels are QFrames too, and a border set without it
    // would reach them as well.
    table->setStyleSheet(QStringLiteral("QFrame#variantGrid { border: 1px solid %1; }").arg(_rgb(scheme.outlineVariant)));
    auto *cells = new QGridLayout(table);
    cells->setSpacing(1);
    cells->setContentsMargins(1, 1, 1, 1);
    constexpr int kColumn = 64;
    // A local copy, not const, because the lookup by [] below adds an empty text for a pair that
    // has none, which leaves that field blank.
    std::map<std::pair<QString, QString>, QString> starting = grid.startingTexts();
    // Row 0 holds the size headers and column 0 the colour names, so the cell for colour r and
    // size c goes to (r + 1, c + 1).
    for (int c = 0; c < grid.sizes.size(); ++c) {
        QLabel *head = wrappedLabel(VariantGrid::columnHeader(grid.sizes[c]), table, nullptr, QStringLiteral("variantHeader_%1").arg(c));
        head->setWordWrap(false);
        head->setAlignment(Qt::AlignCenter);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        head->setFixedWidth(kColumn);
        cells->addWidget(head, 0, c + 1);
    }
    for (int r = 0; r < grid.colours.size(); ++r) {
        const QString &colour = grid.colours[r];
        QLabel *name = wrappedLabel(colour, table, "secondary", QStringLiteral("variantRow_%1").arg(r));
        QFont small = name->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        name->setFont(small);
        cells->addWidget(name, r + 1, 0);
        for (int c = 0; c < grid.sizes.size(); ++c) {
            const QString &size = grid.sizes[c];
            const double stock = grid.stockAt(colour, size);
            auto *cell = new QWidget(table);
            cell->setFixedWidth(kColumn);
            auto *v = new QVBoxLayout(cell);
            v->setContentsMargins(2, 2, 2, 2);
            v->setSpacing(1);
            QLabel *s = wrappedLabel(VariantGrid::stockText(stock), cell, nullptr, QStringLiteral("variantStock_%1_%2").arg(r).arg(c));
            s->setWordWrap(false);
            s->setAlignment(Qt::AlignCenter);
            QFont f = s->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 0.85);
            s->setFont(f);
            // A stock of exactly 0 counts as not negative and takes the success colour.
            const bool negative = stock < 0;
            // The same colour serves twice: at 16 % opacity behind the text and at full strength
            // for the text itself.
            QColor fill = negative ? scheme.error : scheme.success;
            fill.setAlphaF(0.16);
            s->setProperty("negative", negative);
            s->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 3px;")
                                 .arg(_rgb(fill), _rgb(negative ? scheme.error : scheme.success)));
            v->addWidget(s);
            auto *field = new QLineEdit(cell);
            field->setObjectName(QStringLiteral("variantQty_%1_%2").arg(r).arg(c));
            field->setFrame(false);
            field->setAlignment(Qt::AlignCenter);
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            field->setText(starting[{colour, size}]);
            v->addWidget(field);
            cells->addWidget(cell, r + 1, c + 1);
            // The pair is the key, so colours and sizes must each be free of repeats: a second
            // field for the same pair would take the first one's place here and in the answer.
            m_cells[{colour, size}] = field;
        }
    }
    table->adjustSize();
    QScrollArea *scroll = scrolledArea(table, this, ScrollWay::bothWays);
    scroll->setObjectName(QStringLiteral("variantGridScroll"));
    layout->addWidget(scroll, 1);
    if (grid.forLine) {
        // What the cells add up to beside the line's quantity, as the user types.
        QLabel *entered = wrappedLabel(grid.enteredText(0), this, "secondary", QStringLiteral("variantGridEntered"));
        layout->addWidget(entered);
        // Holds its own copy of the grid, since it runs on later edits, when the constructor's
        // reference may no longer be valid.
        const auto count = [this, entered, grid] {
            double sum = 0;
            // A value below zero adds nothing to the total: cells that parse to 3, -2 and 4 give
            // 7.
            for (const auto &[key, field] : m_cells)
                sum += std::max(0.0, typedtext::parseQuantity(field->text()).value);
            entered->setText(grid.enteredText(sum));
        };
        for (const auto &[key, field] : m_cells)
            connect(field, &QLineEdit::textChanged, entered, count);
        // The starting texts were set before the connections were made, so the first total has to
        // be asked for here.
        count();
        // The price is the line's already: the quantities are what is asked for.
        if (auto *first = table->findChild<QLineEdit *>(QStringLiteral("variantQty_0_0")))
            first->setFocus();
    }

    auto *add = new QPushButton(addText, this);
    add->setObjectName(QStringLiteral("variantAddButton"));
    add->setProperty("filled", true);
    // Buttons in a QDialog are auto-default, so Enter in a quantity field would press this one and
    // close the sheet half filled.
    add->setAutoDefault(false);
    layout->addWidget(add);
    connect(add, &QPushButton::clicked, this, [this] {
        VariantGridAnswer answer;
        answer.priceText = m_price->text();
        // Blank cells are answered too, with an empty text, so the receiver gets an entry for each
        // pair in the grid.
        for (const auto &[key, field] : m_cells)
            answer.cellTexts[key] = field->text();
        // Emitted before accept(), so directly connected slots run while the sheet is still open.
        emit added(answer);
        accept();
    });
    fitSheetHeight(this, parent);
}
