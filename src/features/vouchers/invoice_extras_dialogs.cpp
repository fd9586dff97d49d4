/*
 * Builds the tick list of invoice lines and the amount prompt, and gives InvoiceExtrasDialogs its
 * default functions. The dialogs know nothing of the form: they emit a signal, and the function
 * that opened them connects it to the caller's callback with the `over` widget as context, so no
 * answer reaches a form that is gone. In the tick list the set of ticked positions is the state
 * the answer is read from; the boxes and the toggle button write to it, and showState() then
 * derives both button texts from its size.
 */
#include "features/vouchers/invoice_extras_dialogs.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/theme/app_theme.h"
#include "features/common/labels.h"
#include "features/common/day_picker.h"
#include "features/common/dialogs.h"
#include "features/common/scrolled.h"

#include <QCalendarWidget>
#include <QCheckBox>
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

LineChecklistSheet::LineChecklistSheet(const QString &title, const std::vector<ChecklistOption> &options,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("lineChecklistSheet"));
    setWindowTitle(title);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(wrappedLabel(title, this, "heading", QStringLiteral("checklistTitle")), 1);
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("checklistToggle"));
    m_toggle->setProperty("flat", true);
    m_toggle->setAutoDefault(false);
    head->addWidget(m_toggle);
    layout->addLayout(head);

    auto *list = new QWidget(this);
    auto *rows = new QVBoxLayout(list);
    for (int i = 0; i < int(options.size()); ++i) {
        // Seeded by hand because the box is ticked below before its toggled signal is connected,
        // so the handler does not run for the starting state.
        m_checked.insert(i);
        auto *row = new QHBoxLayout;
        auto *box = new QCheckBox(list);
        box->setObjectName(QStringLiteral("checklistBox_%1").arg(i));
        box->setChecked(true);
        row->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *t = wrappedLabel(options[size_t(i)].title, list, nullptr, QStringLiteral("checklistLine_%1").arg(i));
        QFont bold = t->font();
        bold.setBold(true);
        t->setFont(bold);
        texts->addWidget(t);
        texts->addWidget(wrappedLabel(options[size_t(i)].subtitle, list, "secondary"));
        row->addLayout(texts, 1);
        rows->addLayout(row);
        m_boxes.push_back(box);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (on)
                m_checked.insert(i);
            else
                m_checked.erase(i);
            showState();
        });
    }
    rows->addStretch();
    layout->addWidget(scrolledArea(list, this), 1);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("checklistAddButton"));
    m_add->setProperty("filled", true);
    m_add->setDefault(true);
    layout->addWidget(m_add);
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        // Taken before anything changes, as it decides the direction: with 2 of 3 lines ticked it
        // is false and all three become ticked, with 3 of 3 it is true and all are cleared.
        const bool all = m_checked.size() == m_boxes.size();
        for (QCheckBox *box : m_boxes) {
            // Without the blocker each setChecked() would run the toggled handler, editing the set
            // and redrawing the buttons once per box. The set is rebuilt in one go below instead.
            const QSignalBlocker block(box);
            box->setChecked(!all);
        }
        m_checked.clear();
        if (!all)
            for (int i = 0; i < int(m_boxes.size()); ++i)
                m_checked.insert(i);
        showState();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Keeps the rule that chose() never carries an empty list, even though showState() also
        // disables the button at zero.
        if (m_checked.empty())
            return;
        // The answer goes out before accept() closes the sheet. Dismissing the sheet does not pass
        // here, so it emits nothing.
        emit chose(chosen());
        accept();
    });
    // Has to wait until both buttons and all boxes exist, since it reads every one of them.
    showState();
    fitSheetHeight(this, parent);
}

void LineChecklistSheet::showState()
{
    const int total = int(m_boxes.size());
    const int count = int(m_checked.size());
    m_toggle->setText(checklistToggleText(count, total));
    m_add->setText(checklistButtonText(count, total));
    m_add->setEnabled(count > 0);
}

// The field starts at `cap`, while the note below it shows `usable`, so the two amounts may
// differ. The typed text is emitted unparsed; reading and limiting it is left to the receiver.
ApplyReturnDialog::ApplyReturnDialog(const QString &label, double usable, double cap, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("applyReturnDialog"));
    setWindowTitle(QStringLiteral("Apply ") + label);
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(QStringLiteral("Apply ") + label, this, "heading"));
    layout->addWidget(wrappedLabel(QStringLiteral("Amount to apply"), this));
    auto *row = new QHBoxLayout;
    row->addWidget(wrappedLabel(QStringLiteral("₹ "), this));
    m_field = new QLineEdit(appliedAmountText(cap), this);
    m_field->setObjectName(QStringLiteral("applyAmountField"));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(m_field, 1);
    layout->addLayout(row);
    layout->addWidget(wrappedLabel(inr(usable) + QStringLiteral(" available on this return"), this, "secondary",
                            QStringLiteral("applyAvailableText")));
    addDialogFoot(this, layout, QStringLiteral("applyCancelButton"), QStringLiteral("Apply"),
                  QStringLiteral("applyButton"), [this] { emit applied(m_field->text()); });
    // With the amount selected, the first key typed replaces it.
    m_field->setFocus();
    m_field->selectAll();
}

InvoiceExtrasDialogs::InvoiceExtrasDialogs()
{
    confirm = [](QWidget *over, const QString &title, const QString &text, const QString &action) {
        // The leading :: matters: without it the name would find the member being assigned here,
        // not the free function.
        return ::confirm(over, title, text, action, false);
    };
    checklist = [](QWidget *over, const QString &title, const std::vector<ChecklistOption> &options,
                   std::function<void(const std::vector<int> &)> done) {
        auto *sheet = new LineChecklistSheet(title, options, over);
        // open() returns at once and no pointer is kept, so the sheet has to free itself on
        // closing.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &LineChecklistSheet::chose, over, [done = std::move(done)](const std::vector<int> &p) { done(p); });
        sheet->open();
    };
    applyAmount = [](QWidget *over, const QString &label, double usable, double cap,
                     std::function<void(const QString &)> done) {
        auto *dialog = new ApplyReturnDialog(label, usable, cap, over);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &ApplyReturnDialog::applied, over, [done = std::move(done)](const QString &t) { done(t); });
        dialog->open();
    };
    variantGrid = [](QWidget *over, const VariantGrid &grid, std::function<void(const VariantGridAnswer &)> done) {
        auto *sheet = new VariantGridSheet(grid, over);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &VariantGridSheet::added, over,
                         [done = std::move(done)](const VariantGridAnswer &a) { done(a); });
        sheet->open();
    };
    billDate = [](QWidget *over, const QDate &current, std::function<void(const QDate &)> done) {
        // Passes its own date, 1 January 2015, where the form's pickDate passes kFirstPickableDay.
        openDayDialog(over, current, QDate(2015, 1, 1),
                      {QStringLiteral("billDateDialog"), QStringLiteral("Bill date"), QStringLiteral("billDateCalendar")},
                      std::move(done));
    };
}
