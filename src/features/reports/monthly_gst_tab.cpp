/*
 * Formats month names, steps through months and drives the tabs that show one month's figures. The
 * stepper holds its month as a first day; an arrow press moves it and emits monthChanged, on which
 * the tab's load() renames the export and calls the subclass's loadMonth(). The tab's constructor
 * does not call load() itself, because loadMonth() is still pure virtual there.
 */
#include "features/reports/monthly_gst_tab.h"

#include "core/platform/clock.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace {

// Day 1 exists in each month, so stepping cannot drift: from 31 January, addMonths(1) would give
// 28 February and then 28 March.
QDate _firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

QString monthTitle(const QDate &month)
{
    return QLocale(QLocale::English).toString(month, QStringLiteral("MMMM yyyy"));
}

QString monthFileTitle(const QDate &month)
{
    return QLocale(QLocale::English).toString(month, QStringLiteral("MMM-yyyy"));
}

MonthStepper::MonthStepper(const QDate &month, QWidget *parent) : QWidget(parent), m_month(_firstOfMonth(month))
{
    setObjectName(QStringLiteral("monthStepper"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    auto *previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("previousMonthButton"));
    previous->setToolTip(QStringLiteral("Previous month"));
    setGlyphIcon(previous, Glyph::back, 20, QPalette::Text);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextMonthButton"));
    next->setToolTip(QStringLiteral("Next month"));
    setGlyphIcon(next, Glyph::chevronRight, 20, QPalette::Text);
    m_title = plainLabel(QStringLiteral("monthTitle"), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(previous);
    row->addWidget(m_title, 1);
    row->addWidget(next);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    setMonth(m_month);
}

// Emits nothing, unlike step(), so code that sets the month directly has to load the tab itself.
void MonthStepper::setMonth(const QDate &month)
{
    m_month = _firstOfMonth(month);
    m_title->setText(monthTitle(m_month));
}

void MonthStepper::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    layout()->addWidget(widget);
}

void MonthStepper::step(int months)
{
    setMonth(m_month.addMonths(months));
    emit monthChanged(m_month);
}

MonthlyGstTab::MonthlyGstTab(const QString &objectName, ExportNames names, CompanyContext &context,
                             PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(objectName, context, dialogs, std::move(actions), parent), m_names(std::move(names))
{
    m_stepper = new MonthStepper(m_clock.now().date(), this);
    connect(m_stepper, &MonthStepper::monthChanged, this, [this] { load(); });
    // The title is left empty here because load() sets it from the month. Without a button the
    // stepper simply gets no trailing widget.
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QString()))
        m_stepper->addTrailing(button);
    addHeader(m_stepper);
}

void MonthlyGstTab::load()
{
    const QDate month = m_stepper->month();
    if (m_export)
        m_export->setFileTitle(m_names.fileTitle + monthFileTitle(month), m_names.subject + monthTitle(month));
    loadMonth();
}
