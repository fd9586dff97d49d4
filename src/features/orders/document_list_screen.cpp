/*
 * Shows the documents of one type as a live list and acts on the chosen row. watchRows opens a
 * database watch whose answers go to showRows, which keeps a copy and rebuilds the row widgets
 * from it; clicks come back with a document id, or with a row index that openRow checks.
 * Cancelling is done here, while editing, creating and opening an invoice are handed to the owner
 * through Actions. Whether the kind has a menu decides between two row shapes: total, status and
 * menu, or a done chip or convert button.
 */
#include "features/orders/document_list_screen.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/screen_parts.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Also the width of the gap that replaces the button in a cancelled row, so both follow one value.
constexpr int kMenuButtonSize = 30;

QLabel *_chip(const QString &text, StatusTone tone, QWidget *parent)
{
    auto *chip = plainLabel(QStringLiteral("statusChip"), parent);
    chip->setText(text);
    const ChipColors colors = chipColors(tone);
    // The 24 pixels in the minimum width below cover this padding, 9 on each side, and leave 6
    // over; a wider padding needs a larger allowance there.
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 9px;")
                            .arg(colors.fg.name(), colors.bg.name()));
    chip->setAlignment(Qt::AlignCenter);
    // One width for every chip of a list, so that the totals beside them line up.
    chip->setMinimumWidth(chip->fontMetrics().horizontalAdvance(QStringLiteral("Cancelled")) + 24);
    return chip;
}

} // namespace

// Returns no value when the dialog is left in any way other than accepting, and a possibly empty
// string when accepted, so callers must test for a value and not for text.
std::optional<QString> promptCancelReason(QWidget *parent, const QString &title, const QString &button)
{
    TextPromptDialog::Options options;
    options.title = title;
    options.label = QStringLiteral("Reason (optional)");
    options.acceptText = button;
    options.cancelText = QStringLiteral("Back");
    TextPromptDialog dialog(options, parent);
    if (auto *accept = dialog.findChild<QPushButton *>(QStringLiteral("acceptButton"))) {
        // Qt does not reapply stylesheet rules that select on a dynamic property when the property
        // changes, so the button is unpolished and polished again to take its new look.
        accept->setProperty("filled", false);
        accept->setProperty("destructive", true);
        accept->style()->unpolish(accept);
        accept->style()->polish(accept);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.value().trimmed();
}

struct DocumentListScreen::Parts
{
    DocumentListKind kind{};
    Actions actions{};
    // One watch is held at a time: watchRows cancels it before starting the next.
    sql::WatchHandle watch{};
    // How many rows the current watch asks for; it grows by kPage and is not lowered again.
    int limit = kPage;
    // Kept in the order shown, so that a row index from the list is also an index here.
    std::vector<DocumentListRow> rows{};
    RowList *list = nullptr;
};

// The base is built before m, so kind.title and actions.close are read before both arguments are
// moved from.
DocumentListScreen::DocumentListScreen(CompanyContext &context, DocumentListKind kind, Actions actions, QWidget *parent)
    : Page(kind.title, actions.close, parent, bool(actions.close)), m_context(context),
      m(new Parts{.kind = std::move(kind), .actions = std::move(actions)})
{
    setObjectName(m->kind.type + QStringLiteral("ListScreen"));
    // cancelDocument calls this without a check, so an absent one is filled in here; newDocument,
    // menuAction and convert stay optional and are tested before they are called.
    if (!m->actions.cancelReason)
        m->actions.cancelReason = promptCancelReason;
    if (!m->kind.newText.isEmpty()) {
        QPushButton *add = newButton(m->kind.newText, QStringLiteral("newDocumentButton"), Glyph::add, titleBar());
        add->show();
        titleBar()->addTrailing(add);
        connect(add, &QPushButton::clicked, this, [this] {
            if (m->actions.newDocument)
                m->actions.newDocument();
        });
    }

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    m->list = new RowList(QStringLiteral("documentList"), m->kind.emptyText, body);
    column->addWidget(m->list, 1);
    m->list->onOpen([this](int row) { openRow(row); });
    // The newest page first; scrolling to the end reads the next.
    m->list->onNearEnd([this] {
        // Fewer rows than asked for means the last read reached the end. With 50 rows at limit 50
        // the limit becomes 100; until the wider read answers, 50 < 100 keeps further scrolling
        // from raising it again, and an answer of 73 rows leaves nothing more to ask for.
        if (static_cast<int>(m->rows.size()) < m->limit)
            return;
        m->limit += kPage;
        watchRows();
    });
    setContent(body);
    // Until the first rows arrive the list says it has none.
    showContent();
    setLoader([this] { watchRows(); });
    watchRows();
}

DocumentListScreen::~DocumentListScreen()
{
    // The watch is cancelled before the widgets its callbacks fill are deleted, and the children
    // are deleted here while m still exists, since their handlers read it.
    m->watch.cancel();
    deleteChildrenFirst(this);
}

QListWidget *DocumentListScreen::list() const
{
    return m->list->list();
}

const std::vector<DocumentListRow> &DocumentListScreen::rows() const
{
    return m->rows;
}

bool DocumentListScreen::isOrderList() const
{
    // The menu alone decides: a kind without entries gets the convert layout even if its other
    // order fields are set.
    return !m->kind.menu.empty();
}

// Serves the first read, the loader and each larger page. The limit counts from the start of the
// list, so showRows receives the whole list again and not just the added page.
void DocumentListScreen::watchRows()
{
    m->watch.cancel();
    m->watch = watchDocumentList(
        m_context.database(), this, m->kind.type, m->limit,
        [this](const std::vector<DocumentListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { loadFailed(error); });
}

void DocumentListScreen::showRows(const std::vector<DocumentListRow> &rows)
{
    // Copied first because the builder below reads m->rows, and because openRow and convert look
    // rows up in it after this call has ended.
    m->rows = rows;
    m->list->showRows([this] {
        for (const DocumentListRow &row : m->rows)
            m->list->addRow(rowWidget(row), row.id);
    });
    showContent();
}

QWidget *DocumentListScreen::rowWidget(const DocumentListRow &row)
{
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("documentRow"));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const bool cancelled = isOrderList() && row.status == QLatin1String("cancelled");
    QString title = printedDocNo(row.number, m->kind.defaultPrefix, row.docNo);
    if (cancelled)
        title += QStringLiteral("  (cancelled)");
    auto *titleLabel = plainLabel(QStringLiteral("rowTitle"), widget);
    QFont semi = titleLabel->font();
    semi.setWeight(QFont::DemiBold);
    titleLabel->setFont(semi);
    titleLabel->setText(title);
    texts->addWidget(titleLabel);
    QString subtitle = row.partyName + QStringLiteral(" · ") + dmy(row.date);
    if (!isOrderList() && row.sourceVoucherId)
        subtitle += m->kind.sourceSuffix;
    auto *subtitleLabel = plainLabel(QStringLiteral("rowSubtitle"), widget, "secondary");
    subtitleLabel->setText(subtitle);
    subtitleLabel->setToolTip(subtitle);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);

    // A row without a menu shows the done chip once it has a child of doneChildType and the
    // convert button until then, so the two never appear together.
    if (isOrderList()) {
        addOrderParts(layout, row, widget);
    } else if (row.childTypes.count(m->kind.doneChildType)) {
        layout->addWidget(_chip(m->kind.doneText, StatusTone::done, widget));
    } else {
        auto *button = new QPushButton(m->kind.convertText, widget);
        button->setObjectName(QStringLiteral("convertButton"));
        button->setProperty("filled", true);
        button->setAutoDefault(false);
        // The id is copied because row refers into m->rows, which the next update replaces.
        connect(button, &QPushButton::clicked, this, [this, id = row.id] { convert(id); });
        layout->addWidget(button);
    }
    return widget;
}

void DocumentListScreen::addOrderParts(QHBoxLayout *layout, const DocumentListRow &row, QWidget *widget)
{
    const bool cancelled = row.status == QLatin1String("cancelled");
    auto *total = plainLabel(QStringLiteral("rowTotal"), widget);
    total->setText(inr(row.total));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for an amount such as ₹99,99,999.99 keeps the totals in a column; being a minimum, it
    // lets a larger amount take more.
    total->setMinimumWidth(total->fontMetrics().horizontalAdvance(QStringLiteral("₹00,00,000.00")));
    layout->addWidget(total);
    if (m->kind.status) {
        const StatusChip chip = m->kind.status(row);
        layout->addWidget(_chip(chip.text, chip.tone, widget));
    }
    if (!cancelled) {
        auto *menuButton = new QToolButton(widget);
        menuButton->setObjectName(QStringLiteral("rowMenuButton"));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        menuButton->setFixedSize(kMenuButtonSize, kMenuButtonSize);
        menuButton->setToolTip(QStringLiteral("More"));
        setGlyphIcon(menuButton, Glyph::more, 18, QPalette::WindowText);
        // QToolButton::setMenu does not take ownership, so the button is made the menu's parent
        // and deletes it with the row.
        auto *menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("rowMenu"));
        for (const auto &[key, label] : m->kind.menu) {
            // A single & in an action's text marks a mnemonic in Qt, hence the escaping.
            QAction *action = menu->addAction(escapeAmpersands(label));
            action->setObjectName(key + QStringLiteral("Action"));
            connect(action, &QAction::triggered, this, [this, id = row.id, key = key] { runMenuAction(id, key); });
        }
        menuButton->setMenu(menu);
        layout->addWidget(menuButton);
    } else {
        // A cancelled row has no menu; its place is kept so that its total and chip stay in their columns.
        layout->addSpacing(kMenuButtonSize);
    }
}

// Opening a row does the same as choosing "edit" in its menu. Lists without a menu, indexes
// outside the current rows and cancelled orders are ignored.
void DocumentListScreen::openRow(int index)
{
    if (!isOrderList() || index < 0 || index >= static_cast<int>(m->rows.size()))
        return;
    const DocumentListRow &row = m->rows[static_cast<size_t>(index)];
    if (row.status == QLatin1String("cancelled"))
        return;
    runMenuAction(row.id, QStringLiteral("edit"));
}

void DocumentListScreen::runMenuAction(int64_t id, const QString &key)
{
    // Handled on this screen, so the owner's menuAction never receives "cancel".
    if (key == QLatin1String("cancel")) {
        cancelDocument(id);
        return;
    }
    if (m->actions.menuAction)
        m->actions.menuAction(key, id);
}

void DocumentListScreen::cancelDocument(int64_t id)
{
    // An empty reason still cancels the document; only a missing one means the user backed out.
    // Success needs no step here, as the rows change only through the watch.
    const std::optional<QString> reason = m->actions.cancelReason(this, m->kind.cancelTitle, m->kind.cancelButton);
    if (!reason)
        return;
    onResult(
        cancelDocumentVoucher(m_context.database(), m_context.clock(), id, reason->trimmed()), this, [](bool) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::cancel, error)); });
}

void DocumentListScreen::convert(int64_t id)
{
    // The click carries an id and not a position, so a list updated meanwhile cannot lead to
    // another document; an id no longer listed is ignored.
    const auto found =
        std::find_if(m->rows.begin(), m->rows.end(), [id](const DocumentListRow &r) { return r.id == id; });
    if (found == m->rows.end())
        return;
    // Taken before the read starts: showRows may replace m->rows before the answer comes, which
    // would leave found dangling.
    const std::optional<int64_t> partyId = found->partyId;
    onResult(
        documentForEdit(m_context.database(), id), this,
        [this, partyId](const std::optional<DocumentForEdit> &document) {
            if (!document)
                return;
            VoucherPrefill prefill = prefillFromDocument(*document);
            // Set after the prefill is built, so the list row's party is the one handed on, even
            // when the row has none.
            prefill.partyId = partyId;
            if (m->actions.convert)
                m->actions.convert(m->kind.invoiceType, prefill);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}
