/*
 * Shows one production run and lets a permitted user cancel it. The constructor sets up the cancel
 * questions and the read; when the run has been read, showDetail() builds the whole record anew
 * from detail(). cancelRun() asks first, then writes the cancellation and reloads, so the
 * cancelled state on the page comes from the database and not from a flag kept here.
 */
#include "features/manufacturing/production_detail_screen.h"

#include "core/format/format.h"
#include "core/manufacturing/production_doc_no.h"
#include "core/platform/future_steps.h"
#include "core/theme/status_chip_colors.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/company_context.h"
#include "features/common/divider.h"
#include "features/common/goods_line_actions.h"
#include "features/common/icons.h"
#include "features/common/screen_parts.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using goodsform::detailText;
using goodsform::toneCard;

// Quantity and unit over the unit cost, right-aligned.
QWidget *_figures(const NamedProductionLine &l, QWidget *parent)
{
    // The figures come from the stored line, so the unit cost shown is the one recorded with the
    // run and is not worked out again here.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *amount = detailText(qty(l.line.qty) + QLatin1Char(' ') + l.unit, QStringLiteral("lineQty"), box);
    amount->setAlignment(Qt::AlignRight);
    QLabel *cost =
        detailText(inr(l.line.unitCost) + QStringLiteral("/unit"), QStringLiteral("lineUnitCost"), box, "secondary");
    cost->setAlignment(Qt::AlignRight);
    column->addWidget(amount);
    column->addWidget(cost);
    return box;
}

} // namespace

// The run's id and the caller's actions, kept for as long as the page because reading, reloading
// and cancelling all use them after the constructor has returned.
struct ProductionDetailScreen::Parts
{
    int64_t voucherId;
    Actions actions{};
};

// The base takes its copy of actions.close before actions is moved into m. The read is set up in
// the body because its lambda needs m.
ProductionDetailScreen::ProductionDetailScreen(CompanyContext &context, int64_t voucherId, Actions actions,
                                               QWidget *parent)
    : RecordPageOf(QStringLiteral("Production Run"), actions.close, parent), m_context(context),
      m(new Parts{.voucherId = voucherId, .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("productionDetailScreen"));
    // Must come before any cancel: it works on the two functions in m->actions, which cancelRun()
    // later hands on.
    goodsform::defaultCancelQuestions(
        m->actions.confirmCancel, m->actions.askReason, QStringLiteral("Cancel this production run?"),
        QStringLiteral("It stays in the records with its number, but the stock it moved and any labour/overhead cost "
                       "posted are reversed out of every balance and stock figure."),
        QStringLiteral("Shown in this transaction's edit history."), QStringLiteral("Cancel run"));
    // No run with the id: the progress indicator stays.
    readWith([this] { return productionVoucherDetail(m_context.database(), m->voucherId); });
}

ProductionDetailScreen::~ProductionDetailScreen()
{
    // The children go while m still exists; the base class would delete them only after m is gone.
    deleteChildrenFirst(this);
}

// Fills a fresh column from newRecord() and ends with showRecord(), so nothing from an earlier
// reading has to be updated in place. It dereferences detail() unchecked and so may run only once
// a run has been read.
void ProductionDetailScreen::showDetail()
{
    const ProductionVoucherDetail &d = *detail();
    const Voucher &v = d.voucher;
    const bool cancelled = v.status == QLatin1String("cancelled");
    QVBoxLayout *column = newRecord();
    QWidget *body = column->parentWidget();
    // A run cancelled without a stored reason still gets the card, with an empty second line.
    if (cancelled)
        column->addWidget(toneCard(StatusTone::alert, Glyph::block, QStringLiteral("This run is cancelled"),
                                   v.cancelReason.value_or(QString()), QStringLiteral("cancelledCard"), body));
    column->addWidget(detailText(productionDocNo(v.number, v.docNo) + QStringLiteral(" · ") + dmy(v.date),
                                 QStringLiteral("runHeading"), body, "heading"));
    // The count is shown from two outputs up; a single output speaks for itself through its card.
    if (d.outputs.size() >= 2)
        column->addWidget(detailText(QString::number(d.outputs.size()) + QStringLiteral(" outputs from this run"),
                                     QStringLiteral("outputCount"), body, "secondary"));
    for (const NamedProductionLine &l : d.outputs)
        column->addWidget(toneCard(StatusTone::done, Glyph::arrowInward, l.title(),
                                   QStringLiteral("Output (added to stock)"), QStringLiteral("outputCard"), body,
                                   _figures(l, nullptr)));
    column->addWidget(detailText(QStringLiteral("Inputs consumed"), QStringLiteral("inputsHeading"), body, "heading"));
    for (const NamedProductionLine &l : d.inputs) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("inputRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 4, 12, 4);
        h->addWidget(makeGlyphLabel(Glyph::arrowOutward, chipColors(StatusTone::alert).fg, 20, row));
        h->addWidget(detailText(l.title(), QStringLiteral("inputName"), row), 1);
        h->addWidget(_figures(l, row));
        column->addWidget(row);
    }
    column->addWidget(divider(body));
    // Adds a caption and a right-aligned amount to the column. The caption's object name is the
    // value's name plus "Caption", so "labourValue" gives "labourValueCaption".
    const auto amountRow = [&](const QString &caption, double amount, const QString &name, bool bold) {
        auto *row = new QHBoxLayout;
        row->addWidget(detailText(caption, name + QStringLiteral("Caption"), body, nullptr, bold), 1);
        QLabel *value = detailText(inr(amount), name, body, nullptr, bold);
        value->setAlignment(Qt::AlignRight);
        row->addWidget(value);
        column->addLayout(row);
    };
    amountRow(QStringLiteral("Labour cost"), v.labourCost, QStringLiteral("labourValue"), false);
    amountRow(QStringLiteral("Overhead cost"), v.overheadCost, QStringLiteral("overheadValue"), false);
    // The total covers labour and overhead only, not the inputs' material. With labour 500 and
    // overhead 250 it shows 750, whatever the inputs cost.
    amountRow(QStringLiteral("Total run cost (posted to ledger)"), v.labourCost + v.overheadCost,
              QStringLiteral("totalValue"), true);
    if (v.notes && !v.notes->isEmpty())
        column->addWidget(detailText(QStringLiteral("Notes: ") + *v.notes, QStringLiteral("notesText"), body));
    // The right is checked when the record is built, so the button is absent, not disabled, for a
    // user without it. cancelRun() checks again.
    if (!cancelled && m_context.currentUser().can(auth::Permission::cancelVoucher)) {
        auto *cancel = new QPushButton(QStringLiteral("Cancel this run"), body);
        cancel->setObjectName(QStringLiteral("cancelRunButton"));
        cancel->setAutoDefault(false);
        setGlyphIcon(cancel, Glyph::block, 18, QPalette::ButtonText);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelRun(); });
        column->addSpacing(8);
        column->addWidget(cancel, 0, Qt::AlignLeft);
    }
    showRecord();
}

// Public, so it cannot rely on the button having been shown: it repeats the checks for a run that
// is read, not yet cancelled, and a user with the right. It returns silently when one of them
// fails.
void ProductionDetailScreen::cancelRun()
{
    if (!detail() || detail()->voucher.status == QLatin1String("cancelled") ||
        !m_context.currentUser().can(auth::Permission::cancelVoucher))
        return;
    const std::optional<AppUser> &user = m_context.currentUser().user();
    // Stays at its defaults when no user is signed in. It is copied into the lambda below, which
    // may run after this method has returned.
    AuditUser who;
    if (user) {
        who.id = user->id;
        who.name = user->displayName;
    }
    goodsform::cancelAfterAsking(
        this, m->actions.confirmCancel, m->actions.askReason,
        [this, who](const QString &reason) {
            // The bool from cancelVoucher() is dropped to give a future without a value; the
            // reload shows what the database now holds.
            return futures::next(cancelVoucher(m_context.database(), m_context.clock(), who, reason, m->voucherId),
                                 [](bool) {});
        },
        [this] { reload(); });
}
