/*
 * Builds the dialogs for editing one invoice line and for the invoice discount, and gives
 * VoucherFormDialogs the functions that open them. The line dialog works on its own LineEditor:
 * the fields are filled from it once, and their texts are copied back when the unit is switched
 * and when the dialog ends. Its answer leaves through done(), while the discount dialog answers
 * from its Apply button. Both hand over typed text, not parsed numbers.
 */
#include "features/common/day_picker.h"
#include "features/common/segment_button.h"
#include "features/vouchers/invoice_form_dialogs.h"

#include "features/vouchers/attach_only_bill_capture.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLineEdit *_decimalField(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QLabel *_caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Two checkable buttons side by side, one of them chosen.
QButtonGroup *_segments(const QStringList &texts, const QStringList &names, int chosen, QWidget *parent,
                        QBoxLayout *into)
{
    auto *group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    for (int i = 0; i < texts.size(); ++i) {
        // A single & in a button's text marks a shortcut letter and would not be shown, so a unit
        // such as "A&B" is passed as "A&&B".
        auto *button = new SegmentButton(QString(texts[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
        button->setObjectName(names[i]);
        button->setAutoDefault(false);
        button->setChecked(i == chosen);
        // The id is the position in `texts`, which lets idClicked handlers compare with 0 and 1.
        group->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch();
    into->addLayout(row);
    return group;
}

// A style sheet rule that depends on a property is not applied again when the property changes,
// hence the unpolish and polish. Call this after each change of choice, as nothing here follows
// the group by itself.
void _styleChecked(QButtonGroup *group)
{
    for (QAbstractButton *b : group->buttons()) {
        b->setProperty("filled", b->isChecked());
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

} // namespace

// Keeps a copy of the line, because chooseUnit() needs it long after the opening call has
// returned.
LineEditorDialog::LineEditorDialog(const FormLine &line, const StockBadge &badge, bool sellSide, QWidget *parent)
    : QDialog(parent), m_line(line), m_sellSide(sellSide), m_editor(LineEditor::open(line))
{
    setObjectName(QStringLiteral("lineEditorDialog"));
    setWindowTitle(line.item.name);
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(line.item.name, this);
    title->setTextFormat(Qt::PlainText);
    title->setProperty("role", "heading");
    layout->addWidget(title);

    // A second unit that is missing or only blanks counts as none, and the switch is left out.
    const bool twoUnits = line.item.altUnit && !line.item.altUnit->trimmed().isEmpty();
    if (twoUnits) {
        const QString base = line.item.unit;
        const QString alt = *line.item.altUnit;
        QButtonGroup *units = _segments({base, alt}, {QStringLiteral("unitSwitch_base"), QStringLiteral("unitSwitch_alt")},
                                        m_editor.unit == alt ? 1 : 0, this, layout);
        _styleChecked(units);
        // idClicked also fires for a click on the segment already chosen, so chooseUnit() can be
        // called with the current unit.
        connect(units, &QButtonGroup::idClicked, this, [this, units, base, alt](int id) {
            chooseUnit(id == 1 ? alt : base);
            _styleChecked(units);
        });
    }
    m_qtyLabel = _caption(m_editor.qtyLabel(), this);
    layout->addWidget(m_qtyLabel);
    m_qty = _decimalField(m_editor.qtyText, QStringLiteral("lineQtyField"), this);
    layout->addWidget(m_qty);
    auto *stock = new QLabel(badge.text, this);
    stock->setObjectName(QStringLiteral("stockBadge"));
    stock->setTextFormat(Qt::PlainText);
    stock->setProperty("badge", badge.negative ? "negative" : "positive");
    stock->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(stock);
    m_priceLabel = _caption(m_editor.priceLabel(), this);
    layout->addWidget(m_priceLabel);
    m_price = _decimalField(m_editor.priceText, QStringLiteral("linePriceField"), this);
    layout->addWidget(m_price);
    layout->addWidget(_caption(QStringLiteral("Discount %"), this));
    m_discount = _decimalField(m_editor.discountText, QStringLiteral("lineDiscountField"), this);
    layout->addWidget(m_discount);
    layout->addWidget(_caption(QStringLiteral("Description"), this));
    m_description = new QPlainTextEdit(m_editor.description, this);
    m_description->setObjectName(QStringLiteral("lineDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Size, model, serial no., work done…"));
    // Tab moves on to the next control instead of typing a tab into the description.
    m_description->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: a line spacing of 17 gives 17 * 2 + 18 = 52.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 18);
    layout->addWidget(m_description);

    // No answer callback is passed here, unlike in DiscountDialog, because done() reports both
    // outcomes.
    addDialogFoot(this, layout, QStringLiteral("lineCancelButton"), QStringLiteral("OK"), QStringLiteral("lineOkButton"));
    if (!twoUnits)
        m_qty->setFocus();
    m_qty->selectAll();
}

// The typed quantity and price go into the editor first, so the switch starts from what is on
// screen and not from the opening values. Afterwards only the price is written back; the quantity
// field keeps its text under a new label. Discount and description are left for done() to collect.
void LineEditorDialog::chooseUnit(const QString &unit)
{
    m_editor.qtyText = m_qty->text();
    m_editor.priceText = m_price->text();
    m_editor.chooseUnit(unit, m_line, m_sellSide);
    m_price->setText(m_editor.priceText);
    m_qtyLabel->setText(m_editor.qtyLabel());
    m_priceLabel->setText(m_editor.priceLabel());
}

// OK, Cancel, Escape and the window's close button all end in done(), which makes it the one place
// to collect the fields and answer.
void LineEditorDialog::done(int result)
{
    m_editor.qtyText = m_qty->text();
    m_editor.priceText = m_price->text();
    m_editor.discountText = m_discount->text();
    m_editor.description = m_description->toPlainText();
    // The base call hides the dialog before the answer is emitted, so the receiver runs with it
    // already off the screen. Deletion on close is deferred to the event loop, so the members are
    // still valid below.
    QDialog::done(result);
    if (!m_reported) {
        // Set before the emit, so that a receiver that ends the dialog again cannot cause a second
        // answer.
        m_reported = true;
        emit edited(result == QDialog::Accepted ? std::optional<LineEditor>(m_editor) : std::nullopt);
    }
}

DiscountDialog::DiscountDialog(double value, bool isPercent, QWidget *parent) : QDialog(parent), m_percent(isPercent)
{
    setObjectName(QStringLiteral("discountDialog"));
    setWindowTitle(QStringLiteral("Invoice discount"));
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Invoice discount"), this);
    title->setProperty("role", "heading");
    layout->addWidget(title);
    QButtonGroup *kinds = _segments({QStringLiteral("₹ Amount"), QStringLiteral("% Percent")},
                                    {QStringLiteral("discountAmountKind"), QStringLiteral("discountPercentKind")},
                                    isPercent ? 1 : 0, this, layout);
    _styleChecked(kinds);
    m_label = _caption({}, this);
    layout->addWidget(m_label);
    // Zero or less starts as a blank field, matching the help text below it.
    m_field = _decimalField(value > 0 ? fmtNum(value) : QString(), QStringLiteral("discountField"), this);
    layout->addWidget(m_field);
    auto *help = _caption(QStringLiteral("Leave blank or 0 for no invoice discount"), this);
    help->setProperty("role", "secondary");
    layout->addWidget(help);
    // Only the meaning changes, not the text: 10 typed as an amount becomes 10 percent after the
    // switch.
    connect(kinds, &QButtonGroup::idClicked, this, [this, kinds](int id) {
        m_percent = id == 1;
        _styleChecked(kinds);
        showKind();
    });
    addDialogFoot(this, layout, QStringLiteral("discountCancelButton"), QStringLiteral("Apply"),
                  QStringLiteral("discountApplyButton"), [this] { emit applied(m_field->text(), m_percent); });
    // m_label was created empty; this gives it its first text from the kind passed in.
    showKind();
    m_field->setFocus();
}

void DiscountDialog::showKind()
{
    m_label->setText(m_percent ? QStringLiteral("Percent off") : QStringLiteral("Amount off"));
}

// `search` and `reason` already have defaults in the struct, so only the remaining functions are
// set here. Each can be replaced after construction.
VoucherFormDialogs::VoucherFormDialogs() : billCapture(std::make_shared<AttachOnlyBillCapture>())
{
    editLine = [](QWidget *over, const FormLine &line, const StockBadge &badge, bool sellSide,
                  std::function<void(const std::optional<LineEditor> &)> done) {
        auto *dialog = new LineEditorDialog(line, badge, sellSide, over);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &LineEditorDialog::edited, over,
                         [done = std::move(done)](const std::optional<LineEditor> &e) { done(e); });
        dialog->open();
    };
    discount = [](QWidget *over, double value, bool isPercent, std::function<void(const QString &, bool)> done) {
        auto *dialog = new DiscountDialog(value, isPercent, over);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &DiscountDialog::applied, over,
                         [done = std::move(done)](const QString &text, bool percent) { done(text, percent); });
        dialog->open();
    };
    pickDate = [](QWidget *over, const QDate &current, std::function<void(const QDate &)> done) {
        openDayDialog(over, current, kFirstPickableDay,
                      {QStringLiteral("datePickerDialog"), QStringLiteral("Date"), QStringLiteral("dateCalendar")},
                      std::move(done));
    };
}
