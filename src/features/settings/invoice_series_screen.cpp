/*
 * Lists the numbering series grouped by voucher type and lets the user add, change or delete them.
 * A database watch delivers the list to showSeries, which rebuilds the cards. Editing and deleting
 * ask the user first, then start a write and leave the cards alone; the redraw comes from the
 * watch. The dialog only collects raw text, and the screen trims and checks it before saving.
 */
#include "features/settings/invoice_series_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/platform/clock.h"
#include "core/profile/business_profile.h"
#include "data/database/vouchers/series_queries.h"
#include "features/common/dialog_buttons.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QComboBox>

#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Pairs of stored id and shown label, built once on the first call. The order is that of both the
// dialog's choices and the groups on the page. A new voucher type has to be added here, since
// showSeries draws cards only for the types in this list.
const std::vector<std::pair<QString, QString>> &seriesVoucherTypes()
{
    static const std::vector<std::pair<QString, QString>> types = {
        {QStringLiteral("sale"), QStringLiteral("Sale")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("sales_return"), QStringLiteral("Sales Return")},
        {QStringLiteral("purchase_return"), QStringLiteral("Purchase Return")},
    };
    return types;
}

// One dialog for both uses: with a series the fields start from its values, without one they start
// blank, with the type on "sale" and the number on 1. It writes nothing itself; the caller reads
// fields() after it is accepted.
SeriesDialog::SeriesDialog(const std::optional<InvoiceSeries> &series, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("seriesDialog"));
    const QString title = series ? QStringLiteral("Edit series") : QStringLiteral("New series");
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(title, this);
    heading->setProperty("role", "heading");
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("seriesTypeField"));
    // The label is what the user sees; the id travels as item data, which findData and fields()
    // use.
    for (const auto &[id, label] : seriesVoucherTypes())
        m_type->addItem(label, id);
    const int typeIndex = m_type->findData(series ? series->voucherType : QStringLiteral("sale"));
    // findData gives -1 for a type that is not in the list, and max turns that into 0, the first
    // entry. A "purchase" series gives 1 and stays as it is.
    m_type->setCurrentIndex(std::max(0, typeIndex));
    m_name = new QLineEdit(series ? series->name : QString(), this);
    m_name->setObjectName(QStringLiteral("seriesNameField"));
    m_name->setPlaceholderText(QStringLiteral("Retail"));
    m_prefix = new QLineEdit(series ? series->prefix : QString(), this);
    m_prefix->setObjectName(QStringLiteral("seriesPrefixField"));
    m_prefix->setPlaceholderText(QStringLiteral("RET"));
    m_next = new QLineEdit(QString::number(series ? series->nextNumber : 1), this);
    m_next->setObjectName(QStringLiteral("seriesNextField"));
    form->addRow(QStringLiteral("Voucher type"), m_type);
    form->addRow(QStringLiteral("Series name"), m_name);
    form->addRow(QStringLiteral("Prefix"), m_prefix);
    form->addRow(QStringLiteral("Next number to offer"), m_next);
    layout->addLayout(form);
    QPushButton *save = addDialogButtons(this, layout, QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                         QStringLiteral("Save"), QStringLiteral("saveButton"));
    // Accepts whatever was typed; a blank name or an unusable number is dealt with in
    // InvoiceSeriesScreen::edit.
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    m_name->setFocus();
}

// The texts are returned as typed, untrimmed, and the number is still text.
SeriesFields SeriesDialog::fields() const
{
    return {m_type->currentData().toString(), m_name->text(), m_prefix->text(), m_next->text()};
}

struct InvoiceSeriesScreen::Parts
{
    // The database and the clock are held by reference and must outlive the screen.
    AppDatabase &db;
    const Clock &clock;
    Actions actions;
    sql::WatchHandle watch{};
    CardList cards{}; // the rows, their host and the add button
};

// The base is initialised before the members, so actions.close is read before actions is moved
// into the parts.
InvoiceSeriesScreen::InvoiceSeriesScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : ColumnPage(QStringLiteral("Numbering Series"), actions.close, {}, parent), m(new Parts{.db = context.database(), .clock = context.clock(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("invoiceSeriesScreen"));
    // The default runs the dialog until it closes and reads its fields while it still exists. None
    // means cancelled, which edit() takes as nothing to do.
    if (!m->actions.editSeries)
        m->actions.editSeries = [](QWidget *from,
                                   const std::optional<InvoiceSeries> &series) -> std::optional<SeriesFields> {
            SeriesDialog dialog(series, from);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.fields();
        };
    if (!m->actions.confirmDelete)
        m->actions.confirmDelete = [](QWidget *from, const InvoiceSeries &series) {
            return confirm(from, QStringLiteral("Delete \"") + series.name + QStringLiteral("\"?"),
                           QStringLiteral("Bills already issued under this series keep their printed number — this "
                                          "only stops it being offered for new ones."),
                           QStringLiteral("Delete"), true);
        };
    QFrame *intro = introCard(QStringLiteral("seriesIntro"),
                              QStringLiteral("Add a series for each numbering line a Sale, Purchase, Sales Return or "
                                             "Purchase Return needs — a second branch, a wholesale counter, and so "
                                             "on. Each one gets its own voucher type, prefix and running number. "
                                             "Leave a type with no series here to keep it billing under its single "
                                             "default prefix and counter."),
                              columnWidget());
    m->cards = addCardList(intro, QStringLiteral("Series"), QStringLiteral("addSeriesButton"));
    // Passing no series is what makes edit() add a new one.
    connect(m->cards.add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // Nothing is said about the list (not even that it is empty) until it is read.
    showLoading();
    // Stays on for the life of the page, so a saved or deleted series reaches the cards through
    // showSeries and not from edit() or remove().
    m->watch = watchInvoiceSeries(
        m->db, this, [this](const std::vector<InvoiceSeries> &list) { showSeries(list); },
        [this](std::exception_ptr error) { showFailure(error); });
    setFocusProxy(m->cards.add);
}

// The watch is cancelled before the widgets go, so that no list or error arrives for cards already
// deleted. The children are deleted here while the parts still exist, which would be gone by the
// time the QObject destructor reached them.
InvoiceSeriesScreen::~InvoiceSeriesScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

// Replaces the rows with the error, even when a list was already shown. The page is switched to
// its content first, because the label sits among the rows and would otherwise stay behind the
// loading state. The next list to arrive clears it again.
void InvoiceSeriesScreen::showFailure(std::exception_ptr error)
{
    showList();
    clearLayoutItems(m->cards.rows);
    auto *failure =
        wrappedLabel(errorText(FailedAction::load, error), m->cards.host, "error", QStringLiteral("loadError"));
    failure->setAlignment(Qt::AlignCenter);
    failure->setMinimumHeight(120);
    m->cards.rows->addWidget(failure);
}

// Does its work only on the way into the content state. Without the early return, each redraw
// would move the focus to the add button.
void InvoiceSeriesScreen::showList()
{
    if (state() == State::content)
        return;
    showContent();
    m->cards.add->setFocus();
}

// Rebuilds all rows from the list given. The outer loop runs over the voucher types and the inner
// one over the whole list, so series are grouped by type but keep their order within it. Given
// sale A, purchase B and sale C, the page shows the Sale heading with A and C, then the Purchase
// heading with B.
void InvoiceSeriesScreen::showSeries(const std::vector<InvoiceSeries> &list)
{
    showList();
    clearLayoutItems(m->cards.rows);
    if (list.empty()) {
        auto *empty = new QLabel(QStringLiteral("No series added yet"), m->cards.host);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        m->cards.rows->addWidget(empty);
        return;
    }
    for (const auto &[type, label] : seriesVoucherTypes()) {
        bool headed = false;
        for (const InvoiceSeries &series : list) {
            if (series.voucherType != type)
                continue;
            // The heading waits for the first series of its type, so a type without any gets no
            // heading.
            if (!headed) {
                auto *heading = new QLabel(label, m->cards.host);
                heading->setObjectName(QStringLiteral("typeHeading_") + type);
                heading->setProperty("role", "secondary");
                QFont bold = heading->font();
                bold.setWeight(QFont::DemiBold);
                heading->setFont(bold);
                m->cards.rows->addWidget(heading);
                headed = true;
            }
            auto *card = new QFrame(m->cards.host);
            card->setObjectName(QStringLiteral("seriesCard_") + type);
            card->setProperty("card", true);
            auto *row = new QHBoxLayout(card);
            row->setContentsMargins(12, 8, 6, 8);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = new QLabel(series.name, card);
            name->setObjectName(QStringLiteral("seriesName"));
            // The name is typed by the user, and a QLabel left to itself may take text that looks
            // like markup as rich text. Plain text shows it as typed; the prefix below gets the
            // same treatment.
            name->setTextFormat(Qt::PlainText);
            auto *sub = new QLabel(QStringLiteral("Prefix \"") + series.prefix + QStringLiteral("\" · next: ") +
                                       series.format(series.nextNumber),
                                   card);
            sub->setObjectName(QStringLiteral("seriesSubtitle"));
            sub->setTextFormat(Qt::PlainText);
            sub->setProperty("role", "secondary");
            texts->addWidget(name);
            texts->addWidget(sub);
            row->addLayout(texts, 1);
            QToolButton *editButton = iconButton(QStringLiteral("editSeriesButton"), QStringLiteral("Edit"), card);
            setGlyphIcon(editButton, Glyph::rename, 18);
            QToolButton *deleteButton =
                iconButton(QStringLiteral("deleteSeriesButton"), QStringLiteral("Delete"), card);
            setGlyphIcon(deleteButton, Glyph::remove, 18);
            // The series is captured by value, because the loop's reference is into the caller's
            // list while the button lives on after this call.
            connect(editButton, &QToolButton::clicked, this, [this, series] { edit(series); });
            connect(deleteButton, &QToolButton::clicked, this, [this, series] { remove(series); });
            row->addWidget(editButton);
            row->addWidget(deleteButton);
            m->cards.rows->addWidget(card);
        }
    }
}

// Handles both adding and changing: with no series the id passed on is empty as well. Cancelling,
// or a name that is blank once trimmed, ends it with nothing saved and no message.
void InvoiceSeriesScreen::edit(const std::optional<InvoiceSeries> &series)
{
    const auto fields = m->actions.editSeries(this, series);
    if (!fields)
        return;
    const QString name = fields->name.trimmed();
    if (name.isEmpty())
        return;
    // When the text gives no whole number, the number already held is kept: a series at 42 stays
    // at 42, and a new one starts at 1.
    const std::int64_t next = wholeNumber(fields->nextNumber).value_or(series ? series->nextNumber : 1);
    onResult(
        upsertInvoiceSeries(m->db, m->clock, series ? std::optional<QString>(series->id) : std::nullopt, name, next,
                            fields->prefix.trimmed(), fields->voucherType),
        this, [](const QString &) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

// Only the id goes to the delete; the rest of the series serves the confirmation. The card stays
// until the watch delivers the shorter list, so after a failed delete it is still there beside the
// message.
void InvoiceSeriesScreen::remove(const InvoiceSeries &series)
{
    if (!m->actions.confirmDelete(this, series))
        return;
    onResult(
        deleteInvoiceSeries(m->db, series.id), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error)); });
}
