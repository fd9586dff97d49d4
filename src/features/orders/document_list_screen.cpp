#include "features/orders/document_list_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "features/auth/auth_widgets.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMenuButtonSize = 30;

QLabel *_chip(const QString &text, StatusTone tone, QWidget *parent)
{
    auto *chip = plainLabel(QStringLiteral("statusChip"), parent);
    chip->setText(text);
    const ChipColors colors = chipColors(tone);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 9px;")
                            .arg(colors.fg.name(), colors.bg.name()));
    chip->setAlignment(Qt::AlignCenter);
    // One width for every chip of a list, so that the totals beside them line up.
    chip->setMinimumWidth(chip->fontMetrics().horizontalAdvance(QStringLiteral("Cancelled")) + 24);
    return chip;
}

} // namespace

std::optional<QString> promptCancelReason(QWidget *parent, const QString &title, const QString &button)
{
    TextPromptDialog::Options options;
    options.title = title;
    options.label = QStringLiteral("Reason (optional)");
    options.acceptText = button;
    options.cancelText = QStringLiteral("Back");
    TextPromptDialog dialog(options, parent);
    if (auto *accept = dialog.findChild<QPushButton *>(QStringLiteral("acceptButton"))) {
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
    DocumentListKind kind;
    Actions actions;
    sql::WatchHandle watch;
    int limit = kPage;
    std::vector<DocumentListRow> rows;
    QLabel *empty = nullptr;
    QListWidget *list = nullptr;
};

DocumentListScreen::DocumentListScreen(CompanyContext &context, DocumentListKind kind, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m(std::make_unique<Parts>())
{
    m->kind = std::move(kind);
    m->actions = std::move(actions);
    setObjectName(m->kind.type + QStringLiteral("ListScreen"));
    if (!m->actions.cancelReason)
        m->actions.cancelReason = promptCancelReason;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m->kind.title, this);
    if (m->actions.close) {
        bar->addBackButton(m->actions.close);
    }
    if (!m->kind.newText.isEmpty()) {
        auto *add = new QPushButton(m->kind.newText, bar);
        add->setObjectName(QStringLiteral("newDocumentButton"));
        add->setProperty("filled", true);
        add->setAutoDefault(false);
        setGlyphIcon(add, Glyph::add, 18, QPalette::HighlightedText);
        bar->addTrailing(add);
        connect(add, &QPushButton::clicked, this, [this] {
            if (m->actions.newDocument)
                m->actions.newDocument();
        });
    }
    layout->addWidget(bar);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    m->empty = plainLabel(QStringLiteral("emptyText"), body, "secondary");
    m->empty->setText(m->kind.emptyText);
    m->empty->setWordWrap(true);
    m->empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m->empty, 1);
    m->list = new QListWidget(body);
    m->list->setObjectName(QStringLiteral("documentList"));
    m->list->setSelectionMode(QAbstractItemView::SingleSelection);
    m->list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m->list->setFrameShape(QFrame::NoFrame);
    m->list->hide();
    column->addWidget(m->list, 1);
    layout->addWidget(body, 1);

    connect(m->list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openRow(m->list->row(item)); });
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(key, m->list);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { openRow(m->list->currentRow()); });
    }
    connect(m->list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeWiden(); });
    watchRows();
}

DocumentListScreen::~DocumentListScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

QListWidget *DocumentListScreen::list() const
{
    return m->list;
}

const std::vector<DocumentListRow> &DocumentListScreen::rows() const
{
    return m->rows;
}

bool DocumentListScreen::isOrderList() const
{
    return !m->kind.menu.empty();
}

void DocumentListScreen::watchRows()
{
    m->watch.cancel();
    m->watch = watchDocumentList(
        m_context.database(), this, m->kind.type, m->limit,
        [this](const std::vector<DocumentListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void DocumentListScreen::maybeWiden()
{
    QScrollBar *scroll = m->list->verticalScrollBar();
    if (scroll->value() < scroll->maximum() - 40 || static_cast<int>(m->rows.size()) < m->limit)
        return;
    m->limit += kPage;
    watchRows();
}

void DocumentListScreen::showRows(const std::vector<DocumentListRow> &rows)
{
    const int scroll = m->list->verticalScrollBar()->value();
    const int64_t current = m->list->currentItem() ? m->list->currentItem()->data(idRole).toLongLong() : 0;
    m->rows = rows;
    m->list->clear();
    for (const DocumentListRow &row : m->rows) {
        auto *item = new QListWidgetItem(m->list);
        item->setData(idRole, QVariant::fromValue<qlonglong>(row.id));
        QWidget *widget = rowWidget(row);
        item->setSizeHint(widget->sizeHint());
        m->list->setItemWidget(item, widget);
        if (row.id == current)
            m->list->setCurrentItem(item);
    }
    m->empty->setVisible(m->rows.empty());
    m->list->setVisible(!m->rows.empty());
    m->list->verticalScrollBar()->setValue(scroll);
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

    if (isOrderList()) {
        auto *total = plainLabel(QStringLiteral("rowTotal"), widget);
        total->setText(inr(row.total));
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
            auto *menu = new QMenu(menuButton);
            menu->setObjectName(QStringLiteral("rowMenu"));
            for (const auto &[key, label] : m->kind.menu) {
                QAction *action = menu->addAction(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
                action->setObjectName(key + QStringLiteral("Action"));
                connect(action, &QAction::triggered, this, [this, id = row.id, key = key] { runMenuAction(id, key); });
            }
            menuButton->setMenu(menu);
            layout->addWidget(menuButton);
        } else {
            // A cancelled row has no menu; its place is kept so that its total and chip stay in their columns.
            layout->addSpacing(kMenuButtonSize);
        }
    } else if (row.childTypes.count(m->kind.doneChildType)) {
        layout->addWidget(_chip(m->kind.doneText, StatusTone::done, widget));
    } else {
        auto *button = new QPushButton(m->kind.convertText, widget);
        button->setObjectName(QStringLiteral("convertButton"));
        button->setProperty("filled", true);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id = row.id] { convert(id); });
        layout->addWidget(button);
    }
    return widget;
}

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
    if (key == QLatin1String("cancel")) {
        cancelDocument(id);
        return;
    }
    if (m->actions.menuAction)
        m->actions.menuAction(key, id);
}

void DocumentListScreen::cancelDocument(int64_t id)
{
    const std::optional<QString> reason = m->actions.cancelReason(this, m->kind.cancelTitle, m->kind.cancelButton);
    if (!reason)
        return;
    onResult(
        cancelDocumentVoucher(m_context.database(), m_context.clock(), id, reason->trimmed()), this, [](bool) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::cancel, error)); });
}

void DocumentListScreen::convert(int64_t id)
{
    const auto found =
        std::find_if(m->rows.begin(), m->rows.end(), [id](const DocumentListRow &r) { return r.id == id; });
    if (found == m->rows.end())
        return;
    const std::optional<int64_t> partyId = found->partyId;
    whenDone(documentForEdit(m_context.database(), id), this,
             [this, partyId](QFuture<std::optional<DocumentForEdit>> done) {
                 if (const auto error = authui::failureOf(done)) {
                     showMessage(this, errorText(FailedAction::load, error));
                     return;
                 }
                 const std::optional<DocumentForEdit> document = done.result();
                 if (!document)
                     return;
                 VoucherPrefill prefill = prefillFromDocument(*document);
                 prefill.partyId = partyId;
                 if (m->actions.convert)
                     m->actions.convert(m->kind.invoiceType, prefill);
             });
}
