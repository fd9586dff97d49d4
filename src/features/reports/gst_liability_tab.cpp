/*
 * Shows output tax, input credit and their net for a chosen period. load() queries the period and
 * render() rebuilds the lines from the answer, a status card first and then one block of rows for
 * each side. The same path serves the first display and later reloads.
 */
#include "features/reports/gst_liability_tab.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "data/database/reports/statement_queries.h"
#include "features/common/company_context.h"
#include "features/common/period_bar.h"
#include "features/common/screen_parts.h"
#include "features/reports/report_parts.h"

#include <cmath>

// Counting from the first of the month lets addMonths() carry over the year: 20 December 2024
// gives 1 December 2024 to 1 January 2025, the end being exclusive.
DateRange calendarMonthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first.startOfDay(), first.addMonths(1).startOfDay()};
}

struct GstLiabilityTab::Parts
{
    StatusCard *card{};
};

GstLiabilityTab::GstLiabilityTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : PeriodStatementTab(QStringLiteral("gstLiabilityTab"), calendarMonthOf(context.clock().now().date()), context,
                         dialogs, std::move(actions), parent),
      m(new Parts{})
{
    addHeader(makePeriodBar());
    // Called here and not in a base constructor, where the virtual call would not yet reach this
    // class.
    load();
}

GstLiabilityTab::~GstLiabilityTab()
{
    deleteChildrenFirst(this);
}

void GstLiabilityTab::load()
{
    read(gstLiability(m_db, period().from, period().to), [this](const GstLiability &gst) { render(gst); });
}

// The sign of the net picks tone and title, and the amount is shown without it: a net of -2,000
// reads as 2,000 under "Input credit carried forward". A net of exactly 0 takes that branch too.
void GstLiabilityTab::render(const GstLiability &gst)
{
    startLines();
    const double net = gst.netPayable();
    m->card = new StatusCard;
    m->card->setStatus(net > 0 ? StatusCard::Tone::caution : StatusCard::Tone::positive,
                       net > 0 ? QStringLiteral("GST payable this period")
                               : QStringLiteral("Input credit carried forward"),
                       QStringLiteral("Output tax collected less input credit claimed"), inr(std::fabs(net)));
    addLine(reportparts::topCard(m->card));
    const auto side = [this](const QString &title, const QString &total, double cgst, double sgst, double igst) {
        addLine(makeSectionHeader(title));
        addLine(new AmountRow(QStringLiteral("CGST"), cgst));
        addLine(new AmountRow(QStringLiteral("SGST"), sgst));
        addLine(new AmountRow(QStringLiteral("IGST"), igst));
        addLine(new AmountRow(total, cgst + sgst + igst, {.bold = true}));
    };
    side(QStringLiteral("OUTPUT TAX (on your sales)"), QStringLiteral("Total output"), gst.outputCgst, gst.outputSgst,
         gst.outputIgst);
    side(QStringLiteral("INPUT CREDIT (on your purchases)"), QStringLiteral("Total input"), gst.inputCgst,
         gst.inputSgst, gst.inputIgst);
    endLines(24);
}

// Null until the first render(); each render() makes a new card, so a pointer kept from before a
// reload must not be used.
StatusCard *GstLiabilityTab::statusCard() const
{
    return m->card;
}
