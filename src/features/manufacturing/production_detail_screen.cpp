#include "features/manufacturing/production_detail_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/theme/status_chip_colors.h"
#include "data/database/voucher_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *_label(const QString &text, const QString &name, QWidget *parent, const char *role = nullptr, bool bold = false)
{
    QLabel *label = plainLabel(name, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// A card in a tone's fill with the glyph, a title and a second line.
QFrame *_toneCard(StatusTone tone, Glyph glyph, const QString &title, const QString &second, const QString &name,
                  QWidget *parent, QWidget *trailing = nullptr)
{
    const ChipColors colors = chipColors(tone);
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }").arg(name, colors.bg.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(makeGlyphLabel(glyph, colors.fg, 22, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_label(title, name + QStringLiteral("Title"), card, nullptr, true));
    texts->addWidget(_label(second, name + QStringLiteral("Text"), card, "secondary"));
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing);
    return card;
}

// Quantity and unit over the unit cost, right-aligned.
QWidget *_figures(const NamedProductionLine &l, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *amount = _label(qty(l.line.qty) + QLatin1Char(' ') + l.unit, QStringLiteral("lineQty"), box);
    amount->setAlignment(Qt::AlignRight);
    QLabel *cost = _label(inr(l.line.unitCost) + QStringLiteral("/unit"), QStringLiteral("lineUnitCost"), box, "secondary");
    cost->setAlignment(Qt::AlignRight);
    column->addWidget(amount);
    column->addWidget(cost);
    return box;
}

} // namespace

struct ProductionDetailScreen::Parts
{
    int64_t voucherId;
    Actions actions;
    std::optional<ProductionVoucherDetail> detail;
    QStackedWidget *pages = nullptr;
    QScrollArea *scroll = nullptr;
};

ProductionDetailScreen::ProductionDetailScreen(CompanyContext &context, int64_t voucherId, Actions actions,
                                               QWidget *parent)
    : QWidget(parent), m_context(context), m(std::make_unique<Parts>())
{
    m->voucherId = voucherId;
    m->actions = std::move(actions);
    setObjectName(QStringLiteral("productionDetailScreen"));
    if (!m->actions.confirmCancel) {
        m->actions.confirmCancel = [](QWidget *parent) {
            return confirm(parent, QStringLiteral("Cancel this production run?"),
                           QStringLiteral("It stays in the records with its number, but the stock it moved and any "
                                          "labour/overhead cost posted are reversed out of every balance and stock "
                                          "figure."),
                           QStringLiteral("Cancel run"), true);
        };
    }
    if (!m->actions.askReason) {
        m->actions.askReason = [](QWidget *parent) {
            return askReason(parent, QStringLiteral("Reason for cancelling"),
                             QStringLiteral("Shown in this transaction's edit history."), QStringLiteral("Cancel run"));
        };
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Production Run"), this);
    if (m->actions.close) {
        bar->addBackButton(m->actions.close);
    }
    layout->addWidget(bar);
    m->pages = new QStackedWidget(this);
    m->pages->addWidget(makeLoadingPage(m->pages));
    m->scroll = new QScrollArea(m->pages);
    m->scroll->setObjectName(QStringLiteral("detailScroll"));
    m->scroll->setWidgetResizable(true);
    m->scroll->setFrameShape(QFrame::NoFrame);
    m->pages->addWidget(m->scroll);
    layout->addWidget(m->pages, 1);
    reload();
}

ProductionDetailScreen::~ProductionDetailScreen()
{
    deleteChildrenFirst(this);
}

bool ProductionDetailScreen::isLoaded() const
{
    return m->detail.has_value();
}

const std::optional<ProductionVoucherDetail> &ProductionDetailScreen::detail() const
{
    return m->detail;
}

void ProductionDetailScreen::reload()
{
    productionVoucherDetail(m_context.database(), m->voucherId)
        .then(this, [this](QFuture<std::optional<ProductionVoucherDetail>> done) {
            try {
                m->detail = done.result();
            } catch (...) {
                showMessage(this, errorText(FailedAction::load, std::current_exception()));
                return;
            }
            // No run with the id: the progress indicator stays.
            if (m->detail)
                showDetail();
        });
}

void ProductionDetailScreen::showDetail()
{
    const ProductionVoucherDetail &d = *m->detail;
    const Voucher &v = d.voucher;
    const bool cancelled = v.status == QLatin1String("cancelled");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    if (cancelled)
        column->addWidget(_toneCard(StatusTone::alert, Glyph::block, QStringLiteral("This run is cancelled"),
                                    v.cancelReason.value_or(QString()), QStringLiteral("cancelledCard"), body));
    column->addWidget(_label(productionDocNo(v.number, v.docNo) + QStringLiteral(" · ") + dmy(v.date),
                             QStringLiteral("runHeading"), body, "heading"));
    if (d.outputs.size() >= 2)
        column->addWidget(_label(QString::number(d.outputs.size()) + QStringLiteral(" outputs from this run"),
                                 QStringLiteral("outputCount"), body, "secondary"));
    for (const NamedProductionLine &l : d.outputs)
        column->addWidget(_toneCard(StatusTone::done, Glyph::arrowInward, l.title(),
                                    QStringLiteral("Output (added to stock)"), QStringLiteral("outputCard"), body,
                                    _figures(l, nullptr)));
    column->addWidget(_label(QStringLiteral("Inputs consumed"), QStringLiteral("inputsHeading"), body, "heading"));
    for (const NamedProductionLine &l : d.inputs) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("inputRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 4, 12, 4);
        h->addWidget(makeGlyphLabel(Glyph::arrowOutward, chipColors(StatusTone::alert).fg, 20, row));
        h->addWidget(_label(l.title(), QStringLiteral("inputName"), row), 1);
        h->addWidget(_figures(l, row));
        column->addWidget(row);
    }
    auto *line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    const auto amountRow = [&](const QString &caption, double amount, const QString &name, bool bold) {
        auto *row = new QHBoxLayout;
        row->addWidget(_label(caption, name + QStringLiteral("Caption"), body, nullptr, bold), 1);
        QLabel *value = _label(inr(amount), name, body, nullptr, bold);
        value->setAlignment(Qt::AlignRight);
        row->addWidget(value);
        column->addLayout(row);
    };
    amountRow(QStringLiteral("Labour cost"), v.labourCost, QStringLiteral("labourValue"), false);
    amountRow(QStringLiteral("Overhead cost"), v.overheadCost, QStringLiteral("overheadValue"), false);
    amountRow(QStringLiteral("Total run cost (posted to ledger)"), v.labourCost + v.overheadCost,
              QStringLiteral("totalValue"), true);
    if (v.notes && !v.notes->isEmpty())
        column->addWidget(_label(QStringLiteral("Notes: ") + *v.notes, QStringLiteral("notesText"), body));
    if (!cancelled && m_context.currentUser().can(auth::Permission::cancelVoucher)) {
        auto *cancel = new QPushButton(QStringLiteral("Cancel this run"), body);
        cancel->setObjectName(QStringLiteral("cancelRunButton"));
        cancel->setAutoDefault(false);
        setGlyphIcon(cancel, Glyph::block, 18, QPalette::ButtonText);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelRun(); });
        column->addSpacing(8);
        column->addWidget(cancel, 0, Qt::AlignLeft);
    }
    column->addStretch();
    QWidget *old = m->scroll->takeWidget();
    if (old)
        old->deleteLater();
    m->scroll->setWidget(authui::makeCentredColumn(body, m->scroll, 640));
    m->pages->setCurrentIndex(1);
}

void ProductionDetailScreen::cancelRun()
{
    if (!m->detail || m->detail->voucher.status == QLatin1String("cancelled") ||
        !m_context.currentUser().can(auth::Permission::cancelVoucher))
        return;
    if (!m->actions.confirmCancel(this))
        return;
    const std::optional<QString> reason = m->actions.askReason(this);
    if (!reason)
        return;
    const std::optional<AppUser> &user = m_context.currentUser().user();
    AuditUser who;
    if (user) {
        who.id = user->id;
        who.name = user->displayName;
    }
    cancelVoucher(m_context.database(), m_context.clock(), who, *reason, m->voucherId)
        .then(this, [this](bool) { reload(); })
        .onFailed(this, [this](const std::exception &e) {
            // The run stays as stored; say so rather than leave the press unanswered.
            showMessage(this, errorText(FailedAction::cancel, e), 4000);
            reload();
        });
}
